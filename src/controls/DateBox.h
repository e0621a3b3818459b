#pragma once
// A date box in which Tab moves on to the next field, as in every other box of a form; the arrow keys still
// step between year, month and day.
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLocale>

class TDateBox : public QDateEdit {
public:
    // The calendar speaks Chinese like the rest of the program; the date in the box keeps the system's form.
    explicit TDateBox(QWidget* parent = nullptr) : QDateEdit(parent) {
        setCalendarPopup(true);
        calendarWidget()->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    }

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};
