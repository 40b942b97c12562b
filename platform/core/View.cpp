/*
 * Supplies the default behaviour of a view, which ignores update hints and works through its
 * document and frame pointers, either of which may be null.
 */
#include "platform/core/View.h"

#include "platform/core/Document.h"
#include "platform/core/Frame.h"

namespace fw {

View::~View()
{
    if (m_document)
        m_document->RemoveView(this);  // may close and delete the document
}

void View::OnUpdate(View* sender, long hint, const void* object)
{
    (void)sender, (void)hint, (void)object;
}

bool View::IsShown() const
{
    return m_frame && m_frame->IsFrameVisible();
}

bool View::OnCmdMsg(CommandMessage& msg)
{
    if (DispatchOwn(msg))
        return true;
    // Without a document the command counts as unhandled.
    return m_document && m_document->OnCmdMsg(msg);
}

}  // namespace fw
