// The registry of view kinds and the placeholder view.
#include "platform/qt/ViewFactory.h"

#include <QLabel>

#include <map>

#include "platform/core/Document.h"
#include "platform/core/View.h"

namespace fw {

namespace {

// Keeps a map from kind names to factories and builds views from it. RegisterViewKind fills the
// map, a later registration of the same kind replacing the earlier one, and CreateView looks a
// kind up and falls back to a label with the document's title. The map is a function-local static,
// built on first use, so registering also works while other globals are still being constructed.
std::map<std::string, ViewFactory>& Registry()
{
    static std::map<std::string, ViewFactory> registry;
    return registry;
}

// Shows the document's title until the real view of its kind exists.
class PlaceholderView : public QLabel, public View {
public:
    explicit PlaceholderView(QWidget* parent) : QLabel(parent)
    {
        setAlignment(Qt::AlignCenter);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
    }

    void OnUpdate(View*, long, const void*) override
    {
        if (Document* doc = GetDocument())
            setText(QString::fromStdString(doc->GetTitle()));
    }
};

}  // namespace

void RegisterViewKind(const std::string& kind, ViewFactory factory) { Registry()[kind] = std::move(factory); }

bool HasViewKind(const std::string& kind) { return Registry().count(kind) != 0; }

ViewParts CreateView(const std::string& kind, Document* doc, QWidget* parent)
{
    auto it = Registry().find(kind);
    // An empty std::function can be registered too, and calling it would throw, so it counts as an
    // unknown kind.
    if (it != Registry().end() && it->second) {
        ViewParts parts = it->second(doc, parent);
        if (parts.widget && parts.view)
            return parts;
    }
    // AddView is called here only for the placeholder; a factory's view is returned as it came.
    auto* view = new PlaceholderView(parent);
    if (doc)
        doc->AddView(view);
    return {view, view};
}

}  // namespace fw
