#pragma once
// The goods page's stock buttons: the three documents and the movement history.
#include <functional>

class TGoodsPage;

// Enables "商品进货", "商品出货", "商品盘点" and "进出货查询" and opens their windows; after a document has
// closed, the page's status bar shows the new total stock and afterDocument (when given) shows the booked
// stock in the goods list.
void ConnectStockCommands(TGoodsPage* page, std::function<void()> afterDocument = {});

// The total stock into the stock field of the page's status bar.
void ShowStockTotal(TGoodsPage* page);
