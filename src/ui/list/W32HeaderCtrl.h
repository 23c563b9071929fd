#pragma once
// The list's heading: reports clicks and right clicks on its items to the list's owner and
// keeps every item at least the list's smallest column width. Clicking does not sort.
#include <QHeaderView>
#include <functional>

class CW32HeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    using Callback = std::function<void(int column, bool rightClick)>;

    explicit CW32HeaderCtrl(QWidget* parent = nullptr);
    void SetCallback(Callback callback);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    Callback m_callback;
};
