#pragma once
// Drives modal parts of the GUI (in-place editors, dialogs, pop-up menus) from inside their own
// event loops: each step waits until its widget is there and ready, then acts on it with real
// key and mouse events. A re-opened editor counts as a new opening, so it gets the next step.
#include "ui/list/W32InplaceEdit.h"
#include "unit/support/QtPrint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

class UiDriver {
public:
    using Action = std::function<void(QWidget*)>;
    using Finder = std::function<QWidget*()>;

    UiDriver() {
        m_clock.start();
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }
    ~UiDriver() { EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " step(s) never ran"; }

    // The next opening of an in-place editor: the action gets its control.
    UiDriver& Editor(Action action) {
        m_steps.push_back({[this]() -> QWidget* { return NewEditorRun(); }, std::move(action)});
        return *this;
    }
    // The next visible top-level widget of a type (a dialog, a menu, a popup).
    template <typename T> UiDriver& Window(std::function<void(T*)> action) {
        auto find = []() -> QWidget* {
            QWidget* modal = QApplication::activePopupWidget();
            if (!modal) modal = QApplication::activeModalWidget();
            return qobject_cast<T*>(modal);
        };
        m_steps.push_back({find, [action](QWidget* w) { action(static_cast<T*>(w)); }});
        return *this;
    }
    // The next visible popup or modal widget with this object name.
    template <typename T> UiDriver& Window(const QString& name, std::function<void(T*)> action) {
        auto find = [name]() -> QWidget* {
            QWidget* modal = QApplication::activePopupWidget();
            if (!modal) modal = QApplication::activeModalWidget();
            return modal && modal->objectName() == name ? qobject_cast<T*>(modal) : nullptr;
        };
        m_steps.push_back({find, [action](QWidget* w) { action(static_cast<T*>(w)); }});
        return *this;
    }
    bool Done() const { return m_steps.empty(); }

private:
    struct Step {
        Finder find;
        Action act;
    };
    QWidget* NewEditorRun() {
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* editor = qobject_cast<CW32InplaceEdit*>(widget);
            if (!editor || !editor->IsRunning()) continue;
            if (editor == m_lastEditor && editor->Runs() == m_nLastRun) continue;
            m_lastEditor = editor;
            m_nLastRun = editor->Runs();
            return editor->findChild<QWidget*>(QStringLiteral("inplaceControl"));
        }
        return nullptr;
    }
    // A step that never finds its widget must not leave a modal loop open for ever.
    void GiveUp() {
        ADD_FAILURE() << "a GUI step found nothing to act on; closing what is open";
        m_steps.clear();
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* editor = qobject_cast<CW32InplaceEdit*>(widget);
            if (editor && editor->IsRunning() && QApplication::focusWidget())
                QApplication::postEvent(QApplication::focusWidget(),
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
        }
    }
    void Poll() {
        if (m_steps.empty() || m_bWaiting) return;
        QWidget* widget = m_steps.front().find();
        if (!widget) {
            if (m_clock.elapsed() > 20000) GiveUp();
            return;
        }
        m_clock.restart();
        Step step = std::move(m_steps.front());
        m_steps.erase(m_steps.begin());
        // Acted on from a timer of its own, so that a modal loop the action opens lets this
        // driver go on polling.
        m_bWaiting = true;
        QTimer::singleShot(0, [this, act = step.act, target = QPointer<QWidget>(widget)] {
            m_bWaiting = false;
            if (target) act(target);
        });
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    std::vector<Step> m_steps;
    QPointer<CW32InplaceEdit> m_lastEditor;
    int m_nLastRun = 0;
    bool m_bWaiting = false;
};
