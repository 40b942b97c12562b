/*
 * Turns a failure into the text the user sees. A system error number becomes a cause, the cause a
 * string id, and the id a text filled in with the path; ReportError then shows the result in a
 * message box. An empty text stands for a silent stop all along this path.
 */
#include "platform/core/Errors.h"

#include <cerrno>

#include "platform/core/PrintableText.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "resources/ids/StringsPlatform.h"

namespace fw {

namespace {

// A text with %1 = the path, or "the file" when the path is unknown.
std::string WithPath(int id, const std::string& path)
{
    return FormatId(id, {path.empty() ? LoadString(IDS_THE_FILE) : PrintableText(path)});
}

}  // namespace

const char* Exception::what() const noexcept
{
    // Building the text can throw, for instance when memory is short, and an exception leaving a
    // noexcept function would end the program, so an empty string is returned then. The pointer
    // refers to m_what and lasts until the next call or the object's end.
    try {
        m_what = Message();
    } catch (...) {
        m_what.clear();
    }
    return m_what.c_str();
}

std::string IdError::Message() const
{
    // 0 is tested first, or the fallback below would turn a silent stop into "Error 0."
    if (m_id == 0)
        return {};
    std::string text = LoadString(m_id);
    // A missing text must not turn a failure into a silent stop.
    return text.empty() ? FormatPrintf("Error %d.", m_id) : text;
}

FileError FileError::FromErrno(int osError, std::string path)
{
    Cause cause = Generic;
    switch (osError) {
    case ENOENT: cause = NotFound; break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR:
    case ELOOP:
    case EINVAL: cause = BadPath; break;
    case EACCES:
    case EPERM:
    case EROFS: cause = AccessDenied; break;
    case ETXTBSY:
    case EBUSY: cause = SharingViolation; break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: cause = DiskFull; break;
    default: break;
    }
    // Unlisted numbers stay Generic. The original number is kept as well, because several share
    // one cause: EROFS and EPERM both give AccessDenied.
    return FileError(cause, std::move(path), osError);
}

std::string FileError::Message() const
{
    int id = IDS_FILE_GENERIC;
    switch (m_cause) {
    case Generic: id = IDS_FILE_GENERIC; break;
    case NotFound: id = IDS_FILE_NOT_FOUND; break;
    case BadPath: id = IDS_FILE_BAD_PATH; break;
    case AccessDenied: id = IDS_FILE_ACCESS_DENIED; break;
    case SharingViolation: id = IDS_FILE_SHARING; break;
    case DiskFull: id = IDS_FILE_DISK_FULL; break;
    case EndOfFile: id = IDS_FILE_END_OF_FILE; break;
    case RemoveFailed: id = IDS_FILE_REMOVE_FAILED; break;
    case NotRegular: id = IDS_FILE_NOT_REGULAR; break;
    }
    return WithPath(id, m_path);
}

std::string ArchiveError::Message() const
{
    int id = IDS_ARCHIVE_GENERIC;
    switch (m_cause) {
    case Generic: id = IDS_ARCHIVE_GENERIC; break;
    case EndOfFile: id = IDS_FILE_END_OF_FILE; break;
    case BadFormat: id = IDS_ARCHIVE_BAD_FORMAT; break;
    case BadIndex: id = IDS_ARCHIVE_BAD_INDEX; break;
    case BadClass: id = IDS_ARCHIVE_BAD_CLASS; break;
    case BadSchema: id = IDS_ARCHIVE_BAD_SCHEMA; break;
    case WriteOnly: id = IDS_ARCHIVE_WRITE_ONLY; break;
    case ReadOnly: id = IDS_ARCHIVE_READ_ONLY; break;
    }
    return WithPath(id, m_path);
}

std::string MemoryError::Message() const
{
    return LoadString(IDS_OUT_OF_MEMORY);
}

void ReportError(const Exception& e)
{
    std::string text = e.Message();
    // An IdError of 0 or a UserError ends here without a box.
    if (text.empty())
        return;
    // The program's own messages (ids, formatted texts) are warnings; failures
    // of files and memory are errors.
    bool own = dynamic_cast<const IdError*>(&e) || dynamic_cast<const TextError*>(&e);
    ShowMessage(text, MbOk | (own ? MbIconWarning : MbIconError));
}

}  // namespace fw
