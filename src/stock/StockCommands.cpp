/*
 * Wires the stock buttons of the goods page to their windows and keeps the page's status bar up to
 * date after a stock document. Each handler is wrapped in Guarded. The three document buttons
 * share one wrapper that runs the window, then refreshes the stock total and calls the optional
 * afterDocument. The query, low-stock and report buttons only open their windows.
 */
#include "stock/StockCommands.h"

#include "common/StatusPanels.h"
#include "common/UException.h"
#include "goods/GoodsPage.h"
#include "goods/UntCustomer.h"
#include "stock/FormReport.h"
#include "stock/LowStock.h"
#include "stock/QStor.h"
#include "stock/StorIn.h"
#include "stock/StorOk.h"
#include "stock/StorOut.h"

#include <QPointer>
#include <QToolButton>

namespace {
// The panel of the goods page's status bar that holds the total stock.
constexpr int kStockPanel = 3;
} // namespace

void ShowStockTotal(TGoodsPage* page) {
    TStatusPanels* bar = page->stat1();
    // A status bar with too few panels is left without a total.
    if (bar->PanelCount() > kStockPanel) bar->SetPanelText(kStockPanel, StockTotal().ToString());
    // A document changes the stock, and so its value.
    for (int i = bar->PanelCount() - 2; i > kStockPanel; --i)
        if (bar->PanelText(i) == StockValueCaption()) {
            bar->SetPanelText(i + 1, StockValue().ToString());
            break;
        }
}

void ConnectStockCommands(TGoodsPage* page, std::function<void()> afterDocument) {
    // Turns one window-opening function into a click handler that refreshes the page after that
    // window returns.
    auto document = [page, afterDocument](void (*show)()) {
        return Guarded([page, show, afterDocument] {
            // The page may be destroyed while the window runs. The QPointer turns null in that
            // case, and nothing more touches the page or calls afterDocument.
            QPointer<TGoodsPage> alive(page);
            show();
            if (!alive) return;
            ShowStockTotal(page);
            if (afterDocument) afterDocument();
        });
    };
    QObject::connect(page->ToolButtonCZ(), &QToolButton::clicked, page, document(&ShowStorIn));
    QObject::connect(page->btn4(), &QToolButton::clicked, page, document(&ShowStorOut));
    QObject::connect(page->btn6(), &QToolButton::clicked, page, document(&ShowStorOk));
    // Opening these windows books nothing, so they skip the status-bar refresh.
    QObject::connect(page->btn8(), &QToolButton::clicked, page, Guarded([] { ShowQStor(); }));
    QObject::connect(page->btnLowStock(), &QToolButton::clicked, page, Guarded([] { ShowLowStock(); }));
    QObject::connect(page->btnReport(), &QToolButton::clicked, page, Guarded([] { ShowReport(); }));
    // The six buttons are enabled only once their handlers are connected.
    for (QToolButton* b : {page->ToolButtonCZ(), page->btn4(), page->btn6(), page->btn8(),
                           page->btnLowStock(), page->btnReport()})
        b->setEnabled(true);
}
