// A plain stand-in for the collection window until the real one is built:
// a top-level widget owned by the list and titled with the collection's name.
#include <QWidget>
#include <map>

#include "collections/DlgCollection.h"

namespace wavoria {

namespace {

// The interface keeps no members of its own; the stand-in keeps its state here.
struct StandInState {
    QPointer<QWidget> Owner;
    QPointer<QWidget> Window;
};

std::map<const CDlgCollection*, StandInState>& States()
{
    static std::map<const CDlgCollection*, StandInState> states;
    return states;
}

QPointer<QWidget>& WindowOf(const CDlgCollection* dlg)
{
    return States()[dlg].Window;
}

}  // namespace

CDlgCollection::CDlgCollection(ICollectionWindowHost* /*host*/, QWidget* owner)
{
    States()[this] = StandInState{owner, nullptr};
}

CDlgCollection::~CDlgCollection()
{
    DestroyWindow();
    States().erase(this);
}

void CDlgCollection::Create()
{
    DestroyWindow();
    auto* window = new QWidget(States()[this].Owner, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    WindowOf(this) = window;
    FillList();
    window->show();
}

bool CDlgCollection::HasWindow() const
{
    return !WindowOf(this).isNull();
}

QWidget* CDlgCollection::Window() const
{
    return WindowOf(this).data();
}

void CDlgCollection::DestroyWindow()
{
    delete WindowOf(this).data();
    WindowOf(this) = nullptr;
}

void CDlgCollection::FillList()
{
    if (QWidget* window = Window(); window && ShownCollection)
        window->setWindowTitle(QString::fromStdString(ShownCollection->Name));
}

void CDlgCollection::OnLButtonDown(QPoint /*point*/) {}
void CDlgCollection::OnMouseMove(Qt::MouseButtons /*buttons*/, QPoint /*point*/) {}
void CDlgCollection::OnLButtonUp(QPoint /*point*/) {}

}  // namespace wavoria
