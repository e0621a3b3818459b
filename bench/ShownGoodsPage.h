#pragma once
// The goods page as the main window shows it, over every goods: shown at a fixed size, its group tree loaded
// and its query items filled; the browser has not queried yet.
#include "goods/GoodsBrowser.h"
#include "goods/GoodsPage.h"
#include "tree/UntTree.h"

#include <QApplication>
#include <memory>

struct TShownGoodsPage {
    explicit TShownGoodsPage(QApplication& app) {
        page.resize(1200, 800);
        page.show();
        tree = std::make_unique<TCardTree>(page.tv1(), QStringLiteral("全部商品"),
                                           QStringLiteral("Customertype"));
        browser = new TGoodsBrowser(&page, tree.get()); // the page owns it
        tree->LoadGroups();
        browser->FillQueryItems();
        app.processEvents();
    }
    TGoodsPage page;
    std::unique_ptr<TCardTree> tree;
    TGoodsBrowser* browser = nullptr;
};
