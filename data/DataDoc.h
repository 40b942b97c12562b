// CDataDoc: the property data document of one problem type.  It holds three
// label lists (block, edge, vertex) whose labels carry their properties as
// property item streams, and is stored in a data file whose extension names
// the type (DataFile.h).  A problem names one data file and optionally one
// library data file of its type; one document may serve several open
// problems at once, as data file of some and library of others.
//
// Life: the problems that use the document lock it (the framework's
// Lock/Unlock, counting problems, not threads).  While locked it stays alive,
// in a hidden frame when nobody shows it (OnChangedViewList); unlocked to 0 it
// closes unless a shown window holds it, hidden frames and all.  A document
// built on a solving thread has no views and is deleted by its last Unlock.
//
// Every change of a label goes through SetModifiedFlag, so the time stamp is
// the time of the last change (renewed again by the save that writes it to
// the file), and is announced with
// UpdateAllViewsAndProblems(sender, kind, name): hint = the LabelKind, object
// = the label's name (const char*), to the document's views and to the views
// of every open problem that uses it.
//
// The label trees call the label operations below.  The property sheets are
// user interface: the UI registers one per problem type and label kind
// (SetLabelSheet), and the per-type subclasses run them; without one the
// edit answers 0.
//
// Threads: the document lives on the interface thread.  A solve reads a
// snapshot of its lists (TakeSnapshot, DataSnapshot.h), never the lists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/DataFile.h"
#include "data/LabelList.h"
#include "platform/core/Document.h"

class CDataSnapshot;

class CDataDoc : public fw::Document {
public:
    // Stamps the current time, stores the type and builds the three lists.
    explicit CDataDoc(int problemType);
    ~CDataDoc() override;

    int GetProblemType() const { return m_nProblemType; }
    // Seconds since 1970: the time of the last change, or the loaded file's stamp.
    std::uint32_t GetTimeStamp() const { return m_tTimeStamp; }
    void SetTimeStamp(std::uint32_t stamp) { m_tTimeStamp = stamp; }
    // The clipboard format of the type's labels (e.g. "Magnetics Data Item").
    const char* GetClipboardFormatName() const;

    CLabelList& GetLabelList(int kind) { return m_lists[kind]; }
    const CLabelList& GetLabelList(int kind) const { return m_lists[kind]; }
    const CLabelLists& GetLabelLists() const { return m_lists; }

    // 1 while a label of this document is being dragged out of a label tree.
    int m_bDragSource = 0;

    // --- framework overrides ---
    // Setting the flag renews the time stamp.
    void SetModifiedFlag(int modified = 1) override;
    // An existing file is read.  A missing one asks "%1 does not exist. Do you
    // want to create it now?" (not while the application is quiet); OK makes
    // a new empty document under that path (the file is written on saving).
    bool OnOpenDocument(const std::string& path) override;
    // No view left while problems still hold the document: a hidden frame
    // from the template keeps it alive.
    void OnChangedViewList() override;
    void DeleteContents() override;
    // A file of another problem type is refused with fw::ArchiveError(BadIndex);
    // a damaged file changes nothing.
    void Load(fw::ArchiveReader& ar) override;
    // Writes the current time as stamp when the document is modified, else
    // its stamp.
    void Save(fw::ArchiveWriter& ar) override;
    // Keeps the target's path for the messages of Save.  A save that
    // succeeds gives the document the stamp it wrote, as reading the file
    // again would.
    bool OnSaveDocument(const std::string& path) override;
    // Reads the file into scratch lists: its archive error, nothing changed.
    void CheckFile(fw::ArchiveReader& ar) override;
    // The framework's, then the views of the problems that use the document.
    bool ReloadFromFile() override;

    // UpdateAllViews on this document, then on every open problem whose data
    // or library data document this is.
    void UpdateAllViewsAndProblems(fw::View* sender, long hint, const void* object);

    // --- label operations of the label trees ---
    // A label named "New Label" (made unique) with no properties.
    CLabelItem* NewLabel(int kind);
    void RemoveLabel(std::string_view name, int kind);
    // Message 101 and fw::UserError when the new name exists (nothing changes).
    void RenameLabel(std::string_view oldName, std::string_view newName, int kind);
    // The clipboard record (kind + label record) of an existing label, for
    // the document's clipboard format; empty when the label does not exist.
    std::vector<std::uint8_t> CopyLabel(std::string_view name, int kind) const;
    // Adds the label of a clipboard record to the list of its kind under a
    // unique name.  Truncated or damaged records throw and change nothing.
    CLabelItem* PasteLabel(std::span<const std::uint8_t> record);
    // Opens the property sheet of one label, adding a label of that name
    // first when the list has none (kept only when the sheet answers OK).
    // Answers the sheet's result.  The caller announces the change.
    int EditLabel(std::string_view name, int kind);

    // The sheets of each kind; the per-type subclasses run the registered
    // sheet of their type.  Non-zero when the user closed it with OK.
    virtual int EditBlockLabel(CLabelItem& label, int modelClass, int unit);
    virtual int EditEdgeLabel(CLabelItem& label, int modelClass, int unit);
    virtual int EditVertexLabel(CLabelItem& label, int modelClass, int unit);

    // A sheet writes changed properties back into the label's stream and sets
    // the document's modified flag itself; it answers non-zero for OK.
    using LabelSheet = std::function<int(CDataDoc& doc, CLabelItem& label, int modelClass, int unit)>;
    static void SetLabelSheet(int problemType, int kind, LabelSheet sheet);

    // A deep copy of the lists for a solving thread.
    std::shared_ptr<const CDataSnapshot> TakeSnapshot() const;

protected:
    int RunLabelSheet(int kind, CLabelItem& label, int modelClass, int unit);

private:
    std::uint32_t m_tTimeStamp;
    std::uint32_t m_tWrittenStamp = 0;  // the stamp the last Save wrote
    const int m_nProblemType;
    CLabelLists m_lists;
    std::string m_savePath;  // the file being written, while OnSaveDocument runs
};

// The document of one problem type: runs the label sheets registered for the
// type (a plain CDataDoc, as a solving thread builds it, has none).
template <int Type> class CTypedDataDoc : public CDataDoc {
public:
    CTypedDataDoc() : CDataDoc(Type) {}
    int EditBlockLabel(CLabelItem& label, int modelClass, int unit) override
    {
        return RunLabelSheet(LabelBlock, label, modelClass, unit);
    }
    int EditEdgeLabel(CLabelItem& label, int modelClass, int unit) override
    {
        return RunLabelSheet(LabelEdge, label, modelClass, unit);
    }
    int EditVertexLabel(CLabelItem& label, int modelClass, int unit) override
    {
        return RunLabelSheet(LabelVertex, label, modelClass, unit);
    }
};

class CDataDocES final : public CTypedDataDoc<0> {};  // electrostatics, .des
class CDataDocMS final : public CTypedDataDoc<1> {};  // magnetostatics, .dms
class CDataDocHT final : public CTypedDataDoc<2> {};  // heat transfer, .dht
class CDataDocSA final : public CTypedDataDoc<4> {};  // stress analysis, .dsa
class CDataDocCF final : public CTypedDataDoc<5> {};  // current flow, .dcf
class CDataDocHE final : public CTypedDataDoc<6> {};  // time-harmonic magnetics, .dhe

// The document class of a type (CDataDocES ...); null for heat dynamics and
// values outside 0..6.  The factory of the data templates.
std::unique_ptr<CDataDoc> CreateDataDoc(int problemType);

// The clipboard format name of a type's labels; empty for heat dynamics.
const char* DataClipboardFormatName(int problemType);
// The string id of the window title suffix of a type (3002 + type); 0 for
// heat dynamics and values outside 0..6.
int DataTitleSuffixId(int problemType);
