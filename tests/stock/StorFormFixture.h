#pragma once
// A stock document window on a fresh data file, opened and clicked as the user does.
#include "stock/BaseStor.h"
#include "support/TestFixture.h"

#include <QApplication>
#include <QTreeWidget>
#include <memory>

class TStorFormTest : public TDataFileTest {
protected:
    void TearDown() override {
        form.reset();
        TDataFileTest::TearDown();
    }
    template <class T> void Open() {
        form = std::make_unique<T>();
        form->show();
        QApplication::processEvents();
    }
    TStorModel* Model() const { return form->Model(); }
    void ClickGroup(const QString& name) {
        QTreeWidgetItem* node = form->tv1()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).value(0);
        ASSERT_NE(node, nullptr);
        form->tv1()->setCurrentItem(node);
        emit form->tv1()->itemClicked(node, 0);
    }
    std::unique_ptr<TFormBaseStor> form;
};
