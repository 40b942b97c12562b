// View kinds on Qt: each UI library registers a factory that builds the
// widget of a view kind named by a document template ("CDataTreeView",
// "CModelView"...).  A kind that nobody has registered yet gets a plain
// placeholder view that shows the document's title, so every template can
// open its documents before its real view exists.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace fw {

class Document;
class View;

// A view is a widget that is also an fw::View; the two pointers name one object.
struct ViewParts {
    QWidget* widget = nullptr;
    View* view = nullptr;
};

using ViewFactory = std::function<ViewParts(Document* doc, QWidget* parent)>;

void RegisterViewKind(const std::string& kind, ViewFactory factory);
bool HasViewKind(const std::string& kind);
// Builds a view of `kind` for `doc` (added to the document); the placeholder
// when the kind is unknown.
ViewParts CreateView(const std::string& kind, Document* doc, QWidget* parent);

}  // namespace fw
