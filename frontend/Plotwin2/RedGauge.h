// The gauge of the Summary page: a red bar on the button-face colour with its percentage.
#pragma once

#include "Platform/Gauge.h"

class RedGauge : public Gauge {
    Q_OBJECT
public:
    explicit RedGauge(QWidget* parent = nullptr) : Gauge(parent) {}

    // A text shown instead of the bar and its percentage (empty: the percentage).
    void setNote(const QString& note);
    QString note() const { return note_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString note_;
};
