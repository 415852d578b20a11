/*
 * Keeps each series the window adds next to the Qt Charts objects that draw it: a line series for
 * points, an area between two line series for bars, a pie series for slices, and nothing for
 * interval bars. Changes are gathered by seriesChanged and applied in one rebuild on the next pass
 * of the event loop. rebuild copies the data into the Qt objects, sets the axis ranges from
 * dataBounds and thins long lines. An overlay item above the chart paints the interval bars and
 * the bar marks, turning data into pixels through an invisible anchor series attached to both
 * axes. sync forces a pending rebuild and a full layout before zooming or rendering.
 */
#include "Platform/ChartView.h"

#include "Platform/ChartAxis.h"
#include "Platform/ChartFormat.h"

#include <QAreaSeries>
#include <QChart>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QCoreApplication>
#include <QPieSeries>
#include <QPieSlice>
#include <QRubberBand>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Marker of the "points" style: a small cross in the series colour.
QImage CrossMarker(const QColor& color)
{
    // A 7 by 7 cross: size / 2 is 3, so both strokes pass through the centre pixel and span pixels
    // 0 to 6.
    const int size = 7;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QPen(color, 1));
    p.drawLine(0, size / 2, size - 1, size / 2);
    p.drawLine(size / 2, 0, size / 2, size - 1);
    return image;
}

// A line keeps all its points up to four per pixel column of the plot; for a 600 pixel wide plot
// that is 2400 points, and longer lines go through ChartThinned.
constexpr int kThinningThresholdPerColumn = 4;

}  // namespace

// Drawing the layer does itself, over the chart: interval bars and the marks of bars.
class ChartOverlay : public QGraphicsItem {
public:
    // As a child of the chart the overlay moves with it; a z value of 1000 puts it above the
    // series Qt Charts draws.
    ChartOverlay(ChartView* view, QGraphicsItem* parent) : QGraphicsItem(parent), view_(view)
    {
        setZValue(1000);
    }
    // The bounds depend on the chart's size, so chartResized announces a change of geometry before
    // the chart's rect changes.
    QRectF boundingRect() const override { return view_->chart()->rect(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;
    void chartResized() { prepareGeometryChange(); }

private:
    ChartView* view_;
};

// Which pointers are set depends on the kind: line for a line, upper, lower and area for bars, pie
// for a pie, none for interval bars. markerColor is the colour of the last cross image given to
// the line, so it is drawn again only on a change.
struct ChartView::Entry {
    std::unique_ptr<ChartSeries> series;
    QLineSeries* line = nullptr;
    QAreaSeries* area = nullptr;
    QLineSeries* upper = nullptr;
    QLineSeries* lower = nullptr;
    QPieSeries* pie = nullptr;
    QColor markerColor;
};

void ChartOverlay::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QChart* chart = view_->chart();
    // Without the anchor there are no axes to map data to pixels, so nothing is painted; the
    // anchor is created together with the axes.
    if (!view_->anchor_)
        return;
    const QRectF plot = chart->plotArea();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QFont font = painter->font();
    font.setPixelSize(11);
    painter->setFont(font);
    const QFontMetricsF metrics(font);
    for (const auto& entry : view_->entries_) {
        const ChartSeries* s = entry->series.get();
        if (!s->isActive())
            continue;
        if (s->kind() == ChartSeries::Kind::Interval) {
            const auto* bars = static_cast<const IntervalSeries*>(s);
            painter->setClipRect(plot);
            for (int i = 0; i < bars->count(); ++i) {
                // Mapping through the anchor uses the two axes it is attached to, so bars follow
                // every change of range and zoom.
                const QPointF a = chart->mapToPosition(QPointF(bars->start(i), bars->y(i)), view_->anchor_);
                const QPointF b = chart->mapToPosition(QPointF(bars->end(i), bars->y(i)), view_->anchor_);
                const double half = bars->thickness() / 2.0;
                // min and max give a positive width even when start lies right of end; the bar is
                // thickness pixels high, centred on y.
                QRectF rect(QPointF(std::min(a.x(), b.x()), a.y() - half), QPointF(std::max(a.x(), b.x()), a.y() + half));
                // An interval with start equal to end still shows as a one pixel line.
                if (rect.width() < 1)
                    rect.setWidth(1);
                painter->setPen(QPen(Qt::black, 1));
                painter->setBrush(bars->barColor(i));
                painter->drawRect(rect);
                const QString label = bars->label(i);
                const QSizeF size = metrics.size(0, label);
                painter->setPen(Qt::black);
                // The label is centred over the bar, 3 pixels above its top edge.
                painter->drawText(QPointF(rect.center().x() - size.width() / 2, rect.top() - 3), label);
            }
            // Clipping to the plot holds only for interval bars, so the bar marks below may rise
            // above the plot.
            painter->setClipping(false);
        } else if (s->kind() == ChartSeries::Kind::Bar) {
            const auto* bars = static_cast<const BarSeries*>(s);
            if (!bars->percentMarks())
                continue;
            painter->setPen(Qt::black);
            for (int i = 0; i < bars->count(); ++i) {
                // Bars of height 0 get no mark.
                if (bars->y(i) == 0.0)
                    continue;
                const QPointF top = chart->mapToPosition(QPointF(bars->x(i), bars->y(i)), view_->anchor_);
                // A mark is drawn only when the top of its bar lies in the plot widened by 40
                // pixels upwards, so bars zoomed out of view show no stray marks.
                if (!plot.adjusted(-1, -40, 1, 1).contains(top))
                    continue;
                const QString text = bars->markText(i);
                const QSizeF size = metrics.size(0, text);
                // The box is 4 pixels wider and 2 taller than the text, its bottom 2 pixels above
                // the top of the bar.
                const QRectF box(top.x() - size.width() / 2 - 2, top.y() - size.height() - 4, size.width() + 4, size.height() + 2);
                painter->setBrush(QColor(255, 255, 225));
                painter->setPen(QPen(Qt::gray, 1));
                painter->drawRect(box);
                painter->setPen(Qt::black);
                painter->drawText(box, Qt::AlignCenter, text);
            }
        }
    }
    painter->restore();
}

ChartView::ChartView(QWidget* parent) : QChartView(new QChart(), parent)
{
    // OpenGL would leave the series out of render() (image export, printing).
    setRenderHint(QPainter::Antialiasing, false);
    setRubberBand(QChartView::NoRubberBand);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    QChart* c = chart();
    c->legend()->hide();
    c->setAnimationOptions(QChart::NoAnimation);
    c->setBackgroundRoundness(0);
    c->setDropShadowEnabled(false);
    c->setMargins(QMargins(4, 4, 8, 4));
    c->layout()->setContentsMargins(0, 0, 0, 0);
    c->setPlotAreaBackgroundVisible(false);
    // The default background is the palette's button colour; setBackgroundColor replaces it.
    background_ = palette().color(QPalette::Button);
    c->setBackgroundBrush(background_);
    c->setBackgroundPen(Qt::NoPen);
    overlay_ = new ChartOverlay(this, c);
    // The plot area changes with the size of the view and with the width of the axis labels; tick
    // density and thinning are both counted in plot pixels.
    connect(c, &QChart::plotAreaChanged, this, [this](const QRectF&) {
        updateTickDensity();
        updateThinning();
        overlay_->update();
    });
}

ChartView::~ChartView() = default;

LineSeries* ChartView::addLineSeries(const QString& name)
{
    auto entry = std::make_unique<Entry>();
    entry->series.reset(new LineSeries(this, name));
    ensureAxes();
    // QChart::addSeries hands the Qt series to the chart, while entries_ owns the ChartSeries
    // itself.
    entry->line = new QLineSeries();
    entry->line->setName(name);
    chart()->addSeries(entry->line);
    entry->line->attachAxis(axisX_);
    entry->line->attachAxis(axisY_);
    auto* series = static_cast<LineSeries*>(entry->series.get());
    entries_.push_back(std::move(entry));
    seriesChanged();
    return series;
}

BarSeries* ChartView::addBarSeries(const QString& name)
{
    auto entry = std::make_unique<Entry>();
    entry->series.reset(new BarSeries(this, name));
    ensureAxes();
    // Bars are drawn as one filled area: upper traces the outline of every bar and lower the
    // baseline under all of them.
    entry->upper = new QLineSeries(this);
    entry->lower = new QLineSeries(this);
    entry->area = new QAreaSeries(entry->upper, entry->lower);
    entry->area->setName(name);
    chart()->addSeries(entry->area);
    entry->area->attachAxis(axisX_);
    entry->area->attachAxis(axisY_);
    auto* series = static_cast<BarSeries*>(entry->series.get());
    entries_.push_back(std::move(entry));
    seriesChanged();
    return series;
}

PieSeries* ChartView::addPieSeries(const QString& name)
{
    auto entry = std::make_unique<Entry>();
    entry->series.reset(new PieSeries(this, name));
    entry->pie = new QPieSeries();
    entry->pie->setName(name);
    // A pie has no axes; it takes half the chart and sits at 0.6 of its height.
    entry->pie->setPieSize(0.5);
    entry->pie->setVerticalPosition(0.6);
    chart()->addSeries(entry->pie);
    auto* series = static_cast<PieSeries*>(entry->series.get());
    entries_.push_back(std::move(entry));
    seriesChanged();
    return series;
}

IntervalSeries* ChartView::addIntervalSeries(const QString& name)
{
    auto entry = std::make_unique<Entry>();
    entry->series.reset(new IntervalSeries(this, name));
    // Interval bars have no Qt object, but the overlay needs the axes and the anchor to place them
    // and rebuild needs the axes to cover their range.
    ensureAxes();
    auto* series = static_cast<IntervalSeries*>(entry->series.get());
    entries_.push_back(std::move(entry));
    seriesChanged();
    return series;
}

ChartSeries* ChartView::series(const QString& name) const
{
    // The first series with the name is returned, so of two with the same name the earlier one
    // wins.
    for (const auto& e : entries_) {
        if (e->series->name() == name)
            return e->series.get();
    }
    return nullptr;
}

QStringList ChartView::seriesNames() const
{
    QStringList names;
    for (const auto& e : entries_)
        names << e->series->name();
    return names;
}

void ChartView::setTitle(const QString& text, const QFont& font)
{
    chart()->setTitle(text);
    chart()->setTitleFont(font);
    chart()->setTitleBrush(Qt::black);
}

QString ChartView::title() const
{
    return chart()->title();
}

void ChartView::setGridVisible(bool visible)
{
    grid_ = visible;
    // Before the axes exist the setting is only stored; ensureAxes applies grid_ when it creates
    // them.
    if (axisX_) {
        axisX_->setGridLineVisible(visible);
        axisY_->setGridLineVisible(visible);
    }
}

void ChartView::setBackgroundColor(const QColor& color)
{
    background_ = color;
    chart()->setBackgroundBrush(color);
}

void ChartView::setAxisLabelsVisible(Qt::Orientation orientation, bool visible)
{
    // Setting a label, step or title creates the axes if there are none yet.
    ensureAxes();
    (orientation == Qt::Horizontal ? axisX_ : axisY_)->setLabelsVisible(visible);
}

void ChartView::setTickStep(Qt::Orientation orientation, double step)
{
    ensureAxes();
    (orientation == Qt::Horizontal ? axisX_ : axisY_)->setFixedStep(step);
}

void ChartView::setAxisTitle(Qt::Orientation orientation, const QString& text)
{
    ensureAxes();
    PatternAxis* axis = orientation == Qt::Horizontal ? axisX_ : axisY_;
    axis->setTitleText(text);
    axis->setTitleVisible(!text.isEmpty());
}

QString ChartView::axisTitle(Qt::Orientation orientation) const
{
    // Reading does not create axes: before any exist the title is an empty string.
    const PatternAxis* axis = orientation == Qt::Horizontal ? axisX_ : axisY_;
    return axis ? axis->titleText() : QString();
}

void ChartView::ensureAxes()
{
    // The axes, the anchor and their connections are made only once; every later call returns
    // here.
    if (axisX_)
        return;
    axisX_ = new PatternAxis(this);
    axisY_ = new PatternAxis(this);
    for (PatternAxis* axis : {axisX_, axisY_}) {
        axis->setGridLineVisible(grid_);
        axis->setLabelsColor(Qt::black);
        axis->setLinePenColor(Qt::black);
        QPen gridPen(QColor(160, 160, 160));
        gridPen.setStyle(Qt::DotLine);
        axis->setGridLinePen(gridPen);
        axis->setMinorGridLineVisible(false);
    }
    chart()->addAxis(axisX_, Qt::AlignBottom);
    chart()->addAxis(axisY_, Qt::AlignLeft);
    // The anchor holds no points and draws no pen; it only ties the overlay's mapToPosition calls
    // to these axes.
    anchor_ = new QLineSeries(this);
    anchor_->setPen(Qt::NoPen);
    chart()->addSeries(anchor_);
    anchor_->attachAxis(axisX_);
    anchor_->attachAxis(axisY_);
    // A new x range changes which points fall in each pixel column, so lines are thinned again; a
    // new y range only needs a repaint of the overlay.
    connect(axisX_, &QValueAxis::rangeChanged, this, [this](qreal, qreal) {
        updateThinning();
        overlay_->update();
    });
    connect(axisY_, &QValueAxis::rangeChanged, this, [this](qreal, qreal) { overlay_->update(); });
    updateTickDensity();
}

// However many changes come in one pass of the event loop, only one rebuild is scheduled; dirty_
// is checked again because sync may already have rebuilt.
void ChartView::seriesChanged()
{
    dirty_ = true;
    if (scheduled_)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this]() {
        scheduled_ = false;
        if (dirty_)
            rebuild();
    });
}

void ChartView::sync()
{
    // sync does at once what the scheduled rebuild would do later, so callers see the current
    // data.
    if (dirty_)
        rebuild();
    // A view that has not been shown yet has not laid out its viewport and chart at its size.
    if (testAttribute(Qt::WA_PendingResizeEvent)) {
        // The view gets the resize event it would get when shown, so its chart is laid out at the
        // view's size; clearing the attribute keeps Qt from sending it a second time.
        QResizeEvent resize(size(), QSize());
        QCoreApplication::sendEvent(this, &resize);
        setAttribute(Qt::WA_PendingResizeEvent, false);
    }
    // The chart fills the viewport and the scene rect follows it, so mapping view positions and
    // rendering both use the same geometry.
    if (chart()->size() != QSizeF(viewport()->size())) {
        chart()->resize(viewport()->size());
        setSceneRect(chart()->geometry());
    }
    if (chart()->layout())
        chart()->layout()->activate();
}

void ChartView::applyLineStyle(Entry& e)
{
    const auto* s = static_cast<const LineSeries*>(e.series.get());
    QPen pen(s->color(), 1);
    if (!s->lineVisible())
        pen.setStyle(Qt::NoPen);
    e.line->setPen(pen);
    e.line->setColor(s->color());
    if (s->markersVisible()) {
        // A new cross image is made only when the colour changed or the line has none.
        if (e.markerColor != s->color() || e.line->lightMarker().isNull()) {
            e.line->setLightMarker(CrossMarker(s->color()));
            e.markerColor = s->color();
        }
        e.line->setMarkerSize(7);
    } else if (!e.line->lightMarker().isNull()) {
        e.line->setLightMarker(QImage());
    }
}

QRectF ChartView::dataBounds() const
{
    // Bounds start at plus and minus infinity, so a value still infinite afterwards means no
    // active series added a point.
    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
    bool bars = false, marks = false, intervals = false;
    auto take = [&](double x, double y) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    };
    for (const auto& e : entries_) {
        const ChartSeries* s = e->series.get();
        if (!s->isActive() || s->count() == 0)
            continue;
        switch (s->kind()) {
        case ChartSeries::Kind::Line:
            for (const QPointF& p : static_cast<const LineSeries*>(s)->points())
                take(p.x(), p.y());
            break;
        case ChartSeries::Kind::Bar: {
            const auto* b = static_cast<const BarSeries*>(s);
            const double half = b->slotWidth() / 2;
            for (const QPointF& p : b->points()) {
                // Each bar adds its left edge at its height and its right edge at 0, so the range
                // always reaches 0; bars at x 1, 2 and 3 with heights 5, 2 and 0 have a slot of 1
                // and span x 0.5 to 3.5 and y 0 to 5.
                take(p.x() - half, p.y());
                take(p.x() + half, 0.0);
            }
            bars = true;
            marks = marks || b->percentMarks();
            break;
        }
        case ChartSeries::Kind::Interval: {
            const auto* b = static_cast<const IntervalSeries*>(s);
            for (int i = 0; i < b->count(); ++i) {
                take(b->start(i), b->y(i));
                take(b->end(i), b->y(i));
            }
            // Interval bars reach down to 0 and get one unit above the highest bar, room for the
            // label over it.
            y0 = std::min(y0, 0.0);
            y1 += 1.0;
            intervals = true;
            break;
        }
        case ChartSeries::Kind::Pie:
            break;
        }
    }
    // Without any active data the axes show 0 to 1 both ways.
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
        return QRectF(0, 0, 1, 1);
    if (intervals) {
        // Ten per cent of the width is added on each side: intervals from 0.2 to 0.8 give a pad of
        // 0.06 and the range 0.14 to 0.86; when every bar starts and ends at one x the pad is
        // 0.05.
        const double pad = x1 > x0 ? (x1 - x0) * 0.1 : 0.05;
        x0 -= pad;
        x1 += pad;
    }
    // Marks get twelve per cent more height: a highest bar of 5 gives a top of 5.6.
    if (marks && y1 > 0)
        y1 *= 1.12;
    // Lines keep a little room above and below, so their extreme points do not sit on the frame.
    if (!bars && !intervals && y1 > y0) {
        const double room = (y1 - y0) * 0.04;
        y0 -= room;
        y1 += room;
    }
    // A single x or y value would give an empty range, so it is widened by 1 on each side.
    if (x1 == x0) {
        x0 -= 1;
        x1 += 1;
    }
    if (y1 == y0) {
        // Bars keep their lower bound, so they still stand on it; only the top is raised by 1.
        if (!bars)
            y0 -= 1;
        y1 += 1;
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

void ChartView::rebuild()
{
    dirty_ = false;
    for (auto& e : entries_) {
        ChartSeries* s = e->series.get();
        switch (s->kind()) {
        case ChartSeries::Kind::Line:
            e->line->setVisible(s->isActive());
            applyLineStyle(*e);
            break;
        case ChartSeries::Kind::Bar: {
            const auto* b = static_cast<const BarSeries*>(s);
            QList<QPointF> upper, lower;
            const double half = b->slotWidth() / 2;
            upper.reserve(4 * b->count());
            for (const QPointF& p : b->points()) {
                // Each bar adds four points, up the left edge, across the top and down the right
                // edge: x 2, height 3, half slot 0.5 give (1.5, 0), (1.5, 3), (2.5, 3) and (2.5,
                // 0).
                upper << QPointF(p.x() - half, 0) << QPointF(p.x() - half, p.y()) << QPointF(p.x() + half, p.y())
                      << QPointF(p.x() + half, 0);
            }
            if (!upper.isEmpty())
                lower << QPointF(upper.first().x(), 0) << QPointF(upper.last().x(), 0);
            e->upper->replace(upper);
            e->lower->replace(lower);
            e->area->setColor(s->color());
            e->area->setBorderColor(Qt::black);
            // An empty bar series is hidden as well as an inactive one.
            e->area->setVisible(s->isActive() && b->count() > 0);
            break;
        }
        case ChartSeries::Kind::Pie: {
            const auto* p = static_cast<const PieSeries*>(s);
            e->pie->clear();
            // Neighbouring thin slices would print their marks on top of each other: their arms
            // get longer in turn, so the marks stand apart.
            int thinRun = 0;
            for (int i = 0; i < p->count(); ++i) {
                // A negative value would have no slice, so it is given to the pie as 0.
                auto* slice = new QPieSlice(p->markText(i), std::max(p->value(i), 0.0));
                slice->setBrush(p->sliceColor(i));
                slice->setBorderColor(QColor(64, 64, 64));
                slice->setLabelVisible(p->markShown(i));
                slice->setLabelColor(Qt::black);
                thinRun = p->percentage(i) < 6.0 ? thinRun + 1 : 0;
                // Slices under 6 % count up in a run and their arms grow from 0.1 by 0.3 each: a
                // run of five thin slices gets 0.1, 0.4, 0.7, 1.0 and 0.1 again; a wider slice
                // ends the run.
                slice->setLabelArmLengthFactor(thinRun > 0 ? 0.1 + 0.3 * ((thinRun - 1) % 4) : 0.1);
                e->pie->append(slice);
            }
            e->pie->setVisible(s->isActive());
            break;
        }
        case ChartSeries::Kind::Interval:
            break;
        }
    }
    if (axisX_) {
        const QRectF bounds = dataBounds();
        // New data shows everything; a change of style only keeps the zoom.
        const QRectF current(QPointF(axisX_->min(), axisY_->min()), QPointF(axisX_->max(), axisY_->max()));
        if (!isZoomed() || bounds != current) {
            chart()->zoomReset();
            axisX_->setRange(bounds.left(), bounds.right());
            axisY_->setRange(bounds.top(), bounds.bottom());
        }
    }
    updateThinning();
    overlay_->update();
}

void ChartView::updateThinning()
{
    if (!axisX_)
        return;
    // The plot's width in pixels, at least 1, is the number of columns for thinning.
    const int columns = std::max(1, static_cast<int>(chart()->plotArea().width()));
    for (auto& e : entries_) {
        if (e->series->kind() != ChartSeries::Kind::Line)
            continue;
        const auto* s = static_cast<const LineSeries*>(e->series.get());
        // An inactive line is emptied as well as hidden, so drawnPointCount reports 0 for it.
        if (!s->isActive()) {
            if (e->line->count() > 0)
                e->line->clear();
            continue;
        }
        const QList<QPointF>& all = s->points();
        if (all.size() <= kThinningThresholdPerColumn * columns)
            e->line->replace(all);
        else
            e->line->replace(ChartThinned(all, axisX_->min(), axisX_->max(), columns));
    }
}

void ChartView::updateTickDensity()
{
    if (!axisX_)
        return;
    const QRectF plot = chart()->plotArea();
    // One tick interval per 70 pixels across and per 40 pixels down, at least 2: a plot 700 pixels
    // wide allows 10.
    axisX_->setMaxIntervals(std::max(2, static_cast<int>(plot.width() / 70)));
    axisY_->setMaxIntervals(std::max(2, static_cast<int>(plot.height() / 40)));
}

bool ChartView::isZoomed() const
{
    return chart()->isZoomed();
}

void ChartView::zoomToRect(const QRect& viewRect)
{
    if (!axisX_)
        return;
    sync();
    // The rectangle goes from view to scene to chart coordinates and is cut to the plot; less than
    // a pixel wide or high, it is ignored.
    const QRectF inChart = chart()->mapFromScene(mapToScene(viewRect).boundingRect()).boundingRect();
    const QRectF rect = inChart.intersected(chart()->plotArea());
    if (rect.width() < 1 || rect.height() < 1)
        return;
    chart()->zoomIn(rect);
}

void ChartView::unzoom()
{
    chart()->zoomReset();
    if (axisX_) {
        // zoomReset alone restores nothing when the range was set after the first zoom.
        const QRectF bounds = dataBounds();
        axisX_->setRange(bounds.left(), bounds.right());
        axisY_->setRange(bounds.top(), bounds.bottom());
    }
}

QImage ChartView::renderImage(const QColor& background)
{
    sync();
    // The image has the size of the widget and is filled first, so whatever render leaves
    // unpainted shows the given colour.
    QImage image(size(), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    render(&painter);
    return image;
}

void ChartView::renderTo(QPainter& painter, const QRectF& target)
{
    sync();
    // The chart is scaled into target without changing its aspect ratio.
    scene()->render(&painter, target, chart()->geometry(), Qt::KeepAspectRatio);
}

QPair<double, double> ChartView::axisRange(Qt::Orientation orientation) const
{
    const PatternAxis* axis = orientation == Qt::Horizontal ? axisX_ : axisY_;
    // Before the axes exist the range is reported as 0 to 0.
    if (!axis)
        return {0.0, 0.0};
    return {axis->min(), axis->max()};
}

QStringList ChartView::axisLabels(Qt::Orientation orientation) const
{
    PatternAxis* axis = orientation == Qt::Horizontal ? axisX_ : axisY_;
    return axis ? axis->categoriesLabels() : QStringList();
}

ChartView::Entry* ChartView::entryOf(const ChartSeries* series) const
{
    for (const auto& e : entries_) {
        if (e->series.get() == series)
            return e.get();
    }
    return nullptr;
}

int ChartView::drawnPointCount(const LineSeries* series) const
{
    const Entry* e = entryOf(series);
    // The count is of the points handed to Qt after thinning, not of the series' own points; other
    // kinds report 0.
    return e && e->line ? static_cast<int>(e->line->count()) : 0;
}

bool ChartView::drawnVisible(const ChartSeries* series) const
{
    const Entry* e = entryOf(series);
    if (!e)
        return false;
    if (e->line)
        return e->line->isVisible();
    if (e->area)
        return e->area->isVisible();
    if (e->pie)
        return e->pie->isVisible();
    // Interval bars have no Qt object, so what is drawn follows the series' own active flag.
    return series->isActive();
}

void ChartView::mousePressEvent(QMouseEvent* event)
{
    // With zooming on, the left button starts a rubber band, created once on the viewport and
    // reused for later drags.
    if (zoomEnabled_ && event->button() == Qt::LeftButton) {
        dragging_ = true;
        bandOrigin_ = event->position().toPoint();
        if (!band_)
            band_ = new QRubberBand(QRubberBand::Rectangle, viewport());
        band_->setGeometry(QRect(bandOrigin_, QSize()));
        band_->show();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_) {
        band_->setGeometry(QRect(bandOrigin_, event->position().toPoint()).normalized());
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        band_->hide();
        const QPoint end = event->position().toPoint();
        const QPoint d = end - bandOrigin_;
        // A drag right and down by more than 3 pixels each way zooms into the band; a drag of more
        // than 3 pixels up or left on either axis unzooms; shorter drags do nothing. A drag of
        // (10, -10) unzooms.
        if (d.x() > 3 && d.y() > 3)
            zoomToRect(QRect(bandOrigin_, end));
        else if (d.x() < -3 || d.y() < -3)
            unzoom();
        event->accept();
        return;
    }
    // No zoom-out on the right button: it opens the context menu.
    if (event->button() == Qt::RightButton) {
        // The right button's release is taken here, so the base class neither zooms nor handles
        // it.
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

void ChartView::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    // The overlay's bounds are the chart's rect, which the resize above has just changed.
    overlay_->chartResized();
}
