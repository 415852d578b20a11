/*
 * Builds and drives a plot window with two tabs. On Details the user picks a file kind, a column
 * (or a locus and allele), burn-in, burn-out, a plot type and a level, and sees a chart with
 * statistics and convergence figures. Summary shows a pie, interval bars, model probabilities, a w
 * gauge and text, and is filled only for UP files. The constructor builds both pages and the
 * menus, connects the signals in wire() and then checks UP, whose handler runs LoadDataFile.
 * LoadDataFile counts rows and columns, checks the kind and the chains, fills the pickers and
 * calls PlotColumn and then DrawSummary, storing file names, row counts, source names and allele
 * counts that later replots read. Every error goes through the injected Dialogs object.
 */
#include "Plotwin2/Plotwin2.h"

#include "Platform/ChartPrinter.h"
#include "Platform/Dialogs.h"
#include "Platform/Gauge.h"
#include "Platform/KeyFilter.h"
#include "Plotwin2/DataRangeEdits.h"
#include "Plotwin2/RedGauge.h"
#include "Plotwin2/SpinEdit.h"
#include "Core/Summary.h"

#include <QActionGroup>
#include <QComboBox>
#include <QFile>
#include <QPainter>
#include <QSvgGenerator>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>

namespace {

// Sets the Qt object name, so that widgets can be looked up by name, and returns the same pointer,
// so creating and naming fit in one expression.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A named label at a fixed position; the width and height default to 60 x 17 pixels.
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w = 60, int h = 17)
{
    auto* l = named(new QLabel(text, parent), name);
    l->setGeometry(x, y, w, h);
    return l;
}

QFont arial16()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    return font;
}

// The top row of groups ends at x = 711; the chart below needs some height.
constexpr int kMinimumWidth = 740;
constexpr int kMinimumHeight = 520;

// Shares below this per cent are listed under the pie rather than marked on it.
constexpr double kPieMarkPercent = 2.0;

// Chain k >= 2 (chain 1 has the line colour the user chose): dark enough on either background.
QColor ChainColor(int k)
{
    static const QColor palette[] = {
        QColor(0, 0, 255), QColor(0, 128, 0), QColor(255, 140, 0), QColor(128, 0, 128),
        QColor(0, 128, 128), QColor(0, 0, 0), QColor(139, 69, 19), QColor(128, 128, 128),
    };
    // Eight colours that repeat: k = 2 gives index 0 (blue), k = 9 gives index 7 and k = 10 wraps
    // back to blue. k must be at least 2, since a smaller k gives a negative index.
    return palette[(k - 2) % 8];
}

// Names the field, as its caption does.
QString conversionError(const QString& field, const QString& text)
{
    return QStringLiteral("%1: '%2' is not a valid integer value").arg(field, text);
}

}  // namespace

// One file: delegates to the list constructor with a one-element list, leaving the labels file at
// its default.
TForm3::TForm3(const QString& path, QWidget* owner, Dialogs& dialogs, ChartPrinter* printer)
    : TForm3(QStringList{path}, owner, dialogs, printer)
{
}

// A null printer selects the system chart printer; dialogs_ holds a reference, so the Dialogs
// object must outlive the window.
TForm3::TForm3(const QStringList& paths, QWidget* owner, Dialogs& dialogs, ChartPrinter* printer,
               const QString& labelsFile)
    : QMainWindow(owner), LabelsFile(labelsFile), dialogs_(dialogs),
      printer_(printer ? printer : &systemChartPrinter())
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Plot Window"));
    auto* client = new QWidget(this);
    setCentralWidget(client);
    Pages = named(new QTabWidget(client), "Pages");
    Pages->move(0, 0);
    Details = named(new QWidget(), "Details");
    // The Summary page scrolls when the window is smaller than its fixed layout (a laptop screen).
    auto* summaryScroll = named(new QScrollArea(), "Summary");
    SummaryContent = named(new QWidget(), "SummaryContent");
    // The content never shrinks below 790 x 705; when the viewport is smaller, the resizable
    // scroll area stops at this size and shows scroll bars.
    SummaryContent->setMinimumSize(790, 705);
    summaryScroll->setWidget(SummaryContent);
    summaryScroll->setWidgetResizable(true);
    summaryScroll->setFrameShape(QFrame::NoFrame);
    Summary = summaryScroll;
    Pages->addTab(Details, QStringLiteral("Details"));
    Pages->addTab(Summary, QStringLiteral("Summary"));
    // The pages and menus must exist before FormResize touches Chart1 and Pages, and before wire()
    // connects their widgets.
    buildDetailsPage();
    buildSummaryPage();
    buildMenus();

    // 801 x 815 where the screen has room; on a smaller one (a 1366 x 768 laptop) as much of it as
    // fits with the title bar. Narrower than the top row of groups it never gets.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    QSize start(801, 815);
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        // Example: with an available area of 1366 x 728, the bound is 1346 x 688, so the start is
        // 801 x 688; expandedTo then keeps it at 740 x 520 or more.
        start = start.boundedTo(QSize(room.width() - 20, room.height() - 40)).expandedTo(minimumSize());
    }
    resize(start);
    if (screen)
        move(screen->availableGeometry().center() - QPoint(start.width() / 2, start.height() / 2));
    // Sizes the chart and tabs for the starting size; later sizes go through resizeEvent.
    FormResize();

    // The locus and allele pickers belong only to allele-frequency files; sourceClick shows them.
    Locus->hide();
    Allele->hide();
    Llocus->hide();
    Lallele->hide();
    // Sets DataFileName and ChainFileNames, which LoadDataFile reads once UP is checked below.
    showFiles(paths);
    Pages->setCurrentIndex(0);
    // Must run before UP is checked: otherwise the toggled signal fires with nothing connected and
    // no file loads.
    wire();
    // Checking UP loads the file through its click handler.
    UP->setChecked(true);
}

void TForm3::buildDetailsPage()
{
    QWidget* page = Details;

    PlotGroup = named(new QGroupBox(QStringLiteral(" Plot: "), page), "PlotGroup");
    PlotGroup->setGeometry(73, 8, 265, 89);
    UP = named(new QRadioButton(QStringLiteral("UP"), PlotGroup), "UP");
    UP->setGeometry(8, 18, 44, 20);
    NP = named(new QRadioButton(QStringLiteral("NP"), PlotGroup), "NP");
    NP->setGeometry(54, 18, 44, 20);
    source = named(new QRadioButton(QStringLiteral("Allele freq."), PlotGroup), "source");
    source->setGeometry(100, 18, 92, 20);
    none = named(new QRadioButton(QStringLiteral("None"), PlotGroup), "none");
    none->setGeometry(194, 18, 62, 20);
    col = label(PlotGroup, "col", QStringLiteral("Column to plot :"), 8, 54, 100);
    xi = named(new QComboBox(PlotGroup), "xi");
    xi->setGeometry(110, 50, 145, 24);
    xi->setMaxVisibleItems(15);
    // The locus and allele pickers share the row of col and xi; UPClick and sourceClick keep just
    // one set visible.
    Llocus = label(PlotGroup, "Llocus", QStringLiteral("Locus: "), 8, 54, 44);
    Locus = named(new QComboBox(PlotGroup), "Locus");
    Locus->setGeometry(52, 50, 70, 24);
    Locus->setMaxVisibleItems(10);
    Lallele = label(PlotGroup, "Lallele", QStringLiteral("Allele:"), 134, 54, 44);
    Allele = named(new QComboBox(PlotGroup), "Allele");
    Allele->setGeometry(180, 50, 75, 24);
    Allele->setMaxVisibleItems(12);
    // Placeholder items; an allele-frequency load clears both lists and refills them from the
    // file.
    Locus->addItem(QStringLiteral("1"));
    Allele->addItem(QStringLiteral("1"));

    RangeGroup = named(new QGroupBox(QStringLiteral(" Data range: "), page), "RangeGroup");
    RangeGroup->setGeometry(73, 104, 265, 81);
    LCutin = label(RangeGroup, "LCutin", QStringLiteral("Burn-in:"), 8, 22, 62);
    Cutin = named(new QLineEdit(QStringLiteral("0"), RangeGroup), "Cutin");
    Cutin->setGeometry(72, 19, 60, 22);
    Tburnin = named(new QSlider(Qt::Horizontal, RangeGroup), "Tburnin");
    Tburnin->setGeometry(138, 16, 120, 28);
    LCutout = label(RangeGroup, "LCutout", QStringLiteral("Burn-out:"), 8, 52, 62);
    Cutout = named(new QLineEdit(QStringLiteral("0"), RangeGroup), "Cutout");
    Cutout->setGeometry(72, 49, 60, 22);
    Tburnout = named(new QSlider(Qt::Horizontal, RangeGroup), "Tburnout");
    Tburnout->setGeometry(138, 46, 120, 28);
    // Both sliders run from 0 to 100 with a tick every 5; how a position maps to rows is left to
    // ClampBurn and BurnTextForSlider.
    for (QSlider* s : {Tburnin, Tburnout}) {
        s->setRange(0, 100);
        s->setTickInterval(5);
        s->setTickPosition(QSlider::TicksBelow);
        s->setValue(0);
    }

    TypeGroup = named(new QGroupBox(QStringLiteral(" Plot type: "), page), "TypeGroup");
    TypeGroup->setGeometry(346, 34, 137, 121);
    normal = named(new QRadioButton(QStringLiteral("Trace"), TypeGroup), "normal");
    normal->setGeometry(8, 20, 120, 20);
    mean = named(new QRadioButton(QStringLiteral("Mean"), TypeGroup), "mean");
    mean->setGeometry(8, 44, 120, 20);
    histo = named(new QRadioButton(QStringLiteral("Histogram:"), TypeGroup), "histo");
    histo->setGeometry(8, 68, 80, 20);
    nb_histo = named(new SpinEdit(2, 200, 30, TypeGroup), "nb_histo");
    nb_histo->setGeometry(86, 66, 48, 22);  // wide enough for "200" beside its arrows
    // The bin count matters only for histograms: histoClick enables it and the other plot-type
    // handlers disable it.
    nb_histo->setEnabled(false);
    density = named(new QRadioButton(QStringLiteral("Density"), TypeGroup), "density");
    density->setGeometry(8, 92, 120, 20);
    normal->setChecked(true);

    StatsGroup = named(new QGroupBox(QStringLiteral(" Statistics: "), page), "StatsGroup");
    StatsGroup->setGeometry(491, 16, 220, 159);
    struct Field {
        QLineEdit** field;
        const char* name;
        const char* labelName;
        const char* caption;
    };
    // Each entry ties a member pointer to its object name, label name and caption; the loop below
    // creates the label and the read-only edit and stores the edit into that member.
    const Field fields[] = {
        {&m, "m", "Lm", "Mean: "},          {&var, "var", "Lvar", "Variance: "},
        {&min, "min", "Lmin", "Min: "},     {&max, "max", "Lmax", "Max:"},
        {&mode, "mode", "Lmode", "Mode:"},  {&HPDI, "HPDI", "LHPDI", "HPDI:"},
        {&width, "width", "Lwidth", "Width:"},
    };
    // Rows 16 pixels apart from y = 19: Width, the seventh, sits at 115, and the loop leaves y at
    // 131 for the Level row.
    int y = 19;
    for (const Field& f : fields) {
        label(StatsGroup, f.labelName, QString::fromLatin1(f.caption), 8, y, 62, 16);
        auto* edit = named(new QLineEdit(StatsGroup), f.name);
        edit->setGeometry(72, y - 1, 140, 17);
        edit->setReadOnly(true);
        edit->setFrame(false);
        edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        *f.field = edit;
        y += 16;
    }
    label(StatsGroup, "Llevel", QStringLiteral("Level:"), 8, y + 4, 40);
    Cpc = named(new SpinEdit(1, 99, 95, StatsGroup), "Cpc");
    Cpc->setGeometry(50, y + 1, 48, 22);
    label(StatsGroup, "Lpercent", QStringLiteral("%"), 102, y + 4, 20);

    // One integer key filter, attached to every numeric edit and also to each SpinEdit's inner
    // QLineEdit, which is where the typing happens.
    auto* keys = new KeyFilter(KeyFilter::Kind::Integer, this);
    for (QWidget* w : std::initializer_list<QWidget*>{Cutin, Cutout, nb_histo, Cpc})
        keys->attach(w);
    for (SpinEdit* s : {nb_histo, Cpc})
        keys->attach(s->findChild<QLineEdit*>());

    // Usable once a file has been loaded.
    for (QWidget* w : std::initializer_list<QWidget*>{xi, normal, mean, histo, density, Cutin, Cutout, Tburnin,
                                                      Tburnout, Locus, Allele})
        w->setEnabled(false);

    ConvGroup = named(new QGroupBox(QStringLiteral(" Convergence: "), page), "ConvGroup");
    ConvGroup->setGeometry(73, 186, 638, 44);
    ConvGroup->setToolTip(QStringLiteral("Rank-normalised split R-hat, bulk and tail effective sample sizes, Monte "
                                         "Carlo standard error of the mean and the 90% equal-tailed interval, over "
                                         "every chain shown. Trust needs R-hat < 1.01 and both ESS >= 400; a "
                                         "figure in red falls short."));
    const struct {
        QLineEdit** field;
        const char* name;
        const char* caption;
        int captionWidth, fieldWidth;
    } convergence[] = {
        {&rhat, "rhat", "R-hat:", 40, 52},        {&essBulk, "essBulk", "Bulk ESS:", 58, 52},
        {&essTail, "essTail", "Tail ESS:", 56, 52}, {&mcse, "mcse", "MCSE:", 40, 70},
        {&ETI, "ETI", "90%:", 32, 150},
    };
    // Left to right: x advances by the caption width, then by the field width plus a 6-pixel gap.
    // R-hat's field starts at 48 and the Bulk ESS caption at 106.
    int x = 8;
    for (const auto& f : convergence) {
        label(ConvGroup, f.name, QString::fromLatin1(f.caption), x, 20, f.captionWidth, 16);
        x += f.captionWidth;
        auto* edit = named(new QLineEdit(ConvGroup), f.name);
        edit->setGeometry(x, 19, f.fieldWidth, 17);
        edit->setReadOnly(true);
        edit->setFrame(false);
        edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        *f.field = edit;
        x += f.fieldWidth + 6;
    }

    Chart1 = named(new ChartView(page), "Chart1");
    Chart1->setGeometry(24, 236, 609, 497);
    Chart1->setZoomEnabled(true);
    // Serie takes line plots and histogram takes bar plots; PlotColumn makes one of them active
    // according to the plot type.
    Serie = Chart1->addLineSeries(QStringLiteral("Serie"));
    histogram = Chart1->addBarSeries(QStringLiteral("histogram"));
    Serie->setColor(QColor(255, 0, 0));
    histogram->setColor(QColor(255, 0, 0));
    // Inactive at first, because Trace is the plot type checked at the start.
    histogram->setActive(false);
    // The request goes to wire()'s handler, which pops up PopupMenu1 at the click.
    Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TForm3::buildSummaryPage()
{
    QWidget* page = SummaryContent;
    const QFont font = arial16();

    Chart2 = named(new ChartView(page), "Chart2");
    Chart2->setGeometry(0, 16, 513, 329);
    Chart2->setTitle(QStringLiteral("Composition of the newly colonised population"), font);
    pie = Chart2->addPieSeries(QStringLiteral("pie"));
    // Slices under kPieMarkPercent get no mark on the pie; DrawSummary lists them under it in
    // smallShares.
    pie->setMarkThreshold(kPieMarkPercent);
    smallShares = named(new QLabel(page), "smallShares");
    smallShares->setGeometry(8, 345, 500, 30);
    smallShares->setWordWrap(true);

    Label3 = named(new QLabel(QStringLiteral("Tendancy w for individuals from the"), page), "Label3");
    Label3->setGeometry(516, 24, 241, 20);
    Label3->setFont(font);
    Label4 = named(new QLabel(QStringLiteral("same colony to mate together:"), page), "Label4");
    Label4->setGeometry(516, 46, 241, 20);
    Label4->setFont(font);
    // The captions size themselves to their text, as labels do.
    Label3->adjustSize();
    Label4->adjustSize();
    wgauge = named(new RedGauge(page), "wgauge");
    wgauge->setGeometry(516, 76, 241, 29);

    mModel = named(new QPlainTextEdit(page), "mModel");
    mModel->setGeometry(496, 144, 273, 209);
    mModel->setReadOnly(true);
    mModel->setFrameShape(QFrame::NoFrame);
    mModel->setFont(font);
    mModel->setStyleSheet(QStringLiteral("QPlainTextEdit { background: palette(button); }"));

    Chart4 = named(new ChartView(page), "Chart4");
    Chart4->setGeometry(3, 392, 401, 289);
    Chart4->setTitle(QStringLiteral("95% HPDI for xi"), QFont());
    Chart4->setAxisLabelsVisible(Qt::Vertical, false);
    hpdis = Chart4->addIntervalSeries(QStringLiteral("hpdis"));
    hpdis->setThickness(10);

    Chart3 = named(new ChartView(page), "Chart3");
    Chart3->setGeometry(396, 376, 386, 321);
    Chart3->setTitle(QStringLiteral("Posterior model probability"), QFont());
    // A tick at every whole number, so each model number from 1 to 9 gets its own tick.
    Chart3->setTickStep(Qt::Horizontal, 1.0);
    model = Chart3->addBarSeries(QStringLiteral("model"));
    model->setPercentMarks(true);
}

void TForm3::buildMenus()
{
    MainMenu1 = named(new QMenuBar(this), "MainMenu1");
    setMenuBar(MainMenu1);
    File1 = named(MainMenu1->addMenu(QStringLiteral("File")), "File1");
    Save = named(File1->addAction(QStringLiteral("Save graph as...")), "Save");
    Save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Open = named(File1->addAction(QStringLiteral("Open data file")), "Open");
    Open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    Print = named(File1->addAction(QStringLiteral("Print graph")), "Print");
    Print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    Refresh1 = named(MainMenu1->addAction(QStringLiteral("Refresh (F5)")), "Refresh1");
    Refresh1->setShortcut(QKeySequence(Qt::Key_F5));
    // Shortcuts work on either page and whatever has the focus inside the window.
    for (QAction* a : {Save, Open, Print, Refresh1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    // Fills a submenu with checkable, mutually exclusive actions. The first one listed starts
    // checked, and each action is written into the member its slot points to.
    auto group = [this](QMenu* menu, std::initializer_list<std::pair<QAction**, std::pair<const char*, const char*>>> items) {
        auto* actions = new QActionGroup(menu);
        actions->setExclusive(true);
        bool first = true;
        for (const auto& [slot, names] : items) {
            QAction* a = named(menu->addAction(QString::fromLatin1(names.second)), names.first);
            a->setCheckable(true);
            a->setChecked(first);
            actions->addAction(a);
            *slot = a;
            first = false;
        }
    };
    Color1 = named(PopupMenu1->addMenu(QStringLiteral("Color")), "Color1");
    group(Color1, {{&Line_Red, {"Line_Red", "Red"}},
                   {&Line_Black, {"Line_Black", "Black"}},
                   {&Line_Blue, {"Line_Blue", "Blue"}},
                   {&Line_Green, {"Line_Green", "Green"}},
                   {&Line_Gray, {"Line_Gray", "Gray"}}});
    Backgroundcolor1 = named(PopupMenu1->addMenu(QStringLiteral("Background color")), "Backgroundcolor1");
    group(Backgroundcolor1, {{&Back_Grey, {"Back_Grey", "None (grey)"}}, {&Back_White, {"Back_White", "White"}}});
    Grid1 = named(PopupMenu1->addMenu(QStringLiteral("Grid")), "Grid1");
    group(Grid1, {{&Grid_On, {"Grid_On", "On"}}, {&Grid_Off, {"Grid_Off", "Off"}}});
    Style1 = named(PopupMenu1->addMenu(QStringLiteral("Style")), "Style1");
    group(Style1, {{&Lines, {"Lines", "Lines"}}, {&Points, {"Points", "Points"}}, {&Both, {"Both", "Both"}}});
}

void TForm3::wire()
{
    // toggled fires for the button switched off as well as the one switched on; "if (on)" keeps it
    // to one handler call per choice. UP, NP and none share UPClick, because LoadDataFile reads
    // the kind from checkedKind().
    connect(UP, &QRadioButton::toggled, this, [this](bool on) { if (on) UPClick(); });
    connect(NP, &QRadioButton::toggled, this, [this](bool on) { if (on) UPClick(); });
    connect(none, &QRadioButton::toggled, this, [this](bool on) { if (on) UPClick(); });
    connect(source, &QRadioButton::toggled, this, [this](bool on) { if (on) sourceClick(); });
    // Only the user's choices redraw; filling the lists does not.
    connect(xi, &QComboBox::activated, this, [this](int) { xiChange(); });
    connect(Locus, &QComboBox::activated, this, [this](int) { LocusChange(); });
    connect(Allele, &QComboBox::activated, this, [this](int) { AlleleChange(); });

    connect(normal, &QRadioButton::toggled, this, [this](bool on) { if (on) normalClick(); });
    connect(mean, &QRadioButton::toggled, this, [this](bool on) { if (on) meanClick(); });
    connect(histo, &QRadioButton::toggled, this, [this](bool on) { if (on) histoClick(); });
    connect(density, &QRadioButton::toggled, this, [this](bool on) { if (on) densityClick(); });

    // textChanged fires for setText from code as well as for typing; applyBurn relies on this to
    // re-check a value it has clamped.
    connect(Cutin, &QLineEdit::textChanged, this, [this](const QString&) { CutinChange(); });
    connect(Cutout, &QLineEdit::textChanged, this, [this](const QString&) { CutoutChange(); });
    connect(Tburnin, &QSlider::valueChanged, this, [this](int) { TburninChange(); });
    connect(Tburnout, &QSlider::valueChanged, this, [this](int) { TburnoutChange(); });
    // These two only clamp the typed value; the new bin count or level is used at the next replot.
    connect(nb_histo, &SpinEdit::textChanged, this, [this](const QString&) { nb_histoChange(); });
    connect(Cpc, &SpinEdit::textChanged, this, [this](const QString&) { CpcChange(); });

    connect(Line_Red, &QAction::triggered, this, &TForm3::Line_RedClick);
    connect(Line_Black, &QAction::triggered, this, &TForm3::Line_BlackClick);
    connect(Line_Blue, &QAction::triggered, this, &TForm3::Line_BlueClick);
    connect(Line_Green, &QAction::triggered, this, &TForm3::Line_GreenClick);
    connect(Line_Gray, &QAction::triggered, this, &TForm3::Line_GrayClick);
    connect(Back_Grey, &QAction::triggered, this, &TForm3::Back_GreyClick);
    connect(Back_White, &QAction::triggered, this, &TForm3::Back_WhiteClick);
    connect(Grid_On, &QAction::triggered, this, &TForm3::Grid_OnClick);
    connect(Grid_Off, &QAction::triggered, this, &TForm3::Grid_OffClick);
    connect(Lines, &QAction::triggered, this, &TForm3::LinesClick);
    connect(Points, &QAction::triggered, this, &TForm3::PointsClick);
    connect(Both, &QAction::triggered, this, &TForm3::BothClick);
    connect(Chart1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(Chart1->viewport()->mapToGlobal(at)); });

    connect(Save, &QAction::triggered, this, &TForm3::SaveClick);
    connect(Open, &QAction::triggered, this, &TForm3::OpenClick);
    connect(Print, &QAction::triggered, this, &TForm3::PrintClick);
    connect(Refresh1, &QAction::triggered, this, &TForm3::Refresh1Click);
}

FileKind TForm3::checkedKind() const
{
    if (NP->isChecked())
        return FileKind::NP;
    if (source->isChecked())
        return FileKind::AlleleFreq;
    if (none->isChecked())
        return FileKind::None;
    // UP is the answer when UP is checked and also when no kind button is.
    return FileKind::UP;
}

PlotType TForm3::checkedPlotType() const
{
    if (mean->isChecked())
        return PlotType::Mean;
    if (histo->isChecked())
        return PlotType::Histogram;
    if (density->isChecked())
        return PlotType::Density;
    // Trace is the answer when Trace is checked and also when nothing else is.
    return PlotType::Trace;
}

// ---- Loading and selecting ----

void TForm3::LoadDataFile()
{
    // CountRows is negative on failure, in which case RowCount keeps its previous value.
    const long long rows = CountRows(DataFileName);
    if (rows >= 0)
        RowCount = rows;
    // Entry 0 is the first file's count; a chain whose count fails is recorded as 0 rows.
    ChainRowCounts.assign(1, RowCount);
    for (qsizetype i = 1; i < ChainFileNames.size(); ++i)
        ChainRowCounts.push_back(std::max(0LL, CountRows(ChainFileNames[i])));
    const int columns = CountColumns(DataFileName);
    // A file that does not open leaves the lists and the plots as they were.
    if (columns < 0) {
        // Only a path that exists but is not a regular file gets a message; a missing or
        // unreadable file returns silently.
        const QFileInfo info(DataFileName);
        if (info.exists() && !info.isFile())
            dialogs_.error(this, QStringLiteral("%1 is %2, not a data file.")
                                     .arg(DataFileName, info.isDir() ? QStringLiteral("a directory")
                                                                     : QStringLiteral("not a regular file")));
        return;
    }
    // The kind chosen must be the file's: a trace read as another kind draws nonsense.
    const FileKind chosen = checkedKind();
    // Detection is skipped for None and for a file with no rows.
    if (chosen != FileKind::None && RowCount > 0) {
        const FileKind found = DetectKind(DataFileName);
        // On a mismatch the matching button is checked, and its toggled handler reloads with the
        // right kind, so this call stops here. UP goes to UP, NP to NP, allele frequencies to
        // "source".
        if (found != chosen) {
            if (found == FileKind::None) {
                dialogs_.error(this, QStringLiteral("%1 is not a file of the kind chosen, nor of another kind the plot "
                                                    "window knows (sample trace, nuisance parameters, allele "
                                                    "frequencies): it is shown as plain numbers.")
                                         .arg(DataFileName));
                none->setChecked(true);  // reloads as plain numbers, without a Summary
            } else {
                (found == FileKind::UP ? UP : found == FileKind::NP ? NP : source)->setChecked(true);
            }
            return;
        }
    }
    // Chains of one run have the same columns; anything else would be pooled into nonsense.
    for (qsizetype i = 1; i < ChainFileNames.size(); ++i) {
        const int other = CountColumns(ChainFileNames[i]);
        if (other != columns) {
            dialogs_.error(this, QStringLiteral("%1 has %2 columns and %3 has %4: these are not chains of one run; "
                                                "only %1 is shown.")
                                     .arg(DataFileName).arg(columns).arg(ChainFileNames[i]).arg(other));
            // Keeping only the first path resets ChainFileNames, so later plots and the Summary
            // read that one file.
            showFiles({DataFileName});
            ChainRowCounts.assign(1, RowCount);
            break;
        }
    }

    xi->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{xi, normal, mean, histo, density, Cutin, Cutout, Tburnin,
                                                      Tburnout, Locus, Allele})
        w->setEnabled(true);

    const FileKind kind = checkedKind();
    switch (kind) {
    case FileKind::UP:
        // UP files: every column after the first eight is a source, so 11 columns give SourceCount
        // 3, and 8 or fewer give 0.
        SourceCount = std::max(0, columns - 8);
        SourceNames = SourceLabels(DataFileName, SourceCount, LabelsFile);
        xi->addItems(ColumnNames(kind, columns, SourceNames));
        // List index 8 is column 9, since PlotColumn numbers columns from 1.
        xi->setCurrentIndex(8);
        // The Summary is drawn only when the plot succeeded, that is when burn-in, burn-out and
        // level all parsed.
        if (!PlotColumn(9))
            return;
        DrawSummary();
        break;
    case FileKind::NP:
    case FileKind::None:
        xi->addItems(ColumnNames(kind, columns));
        xi->setCurrentIndex(0);
        PlotColumn(1);
        break;
    case FileKind::AlleleFreq: {
        Locus->clear();
        Allele->clear();
        LocusAlleleCounts = LocusScan(DataFileName);
        for (size_t l = 0; l < LocusAlleleCounts.size(); ++l)
            Locus->addItem(QString::number(l + 1));
        // A file without loci leaves both lists empty with index -1, which AlleleChange turns into
        // column 0.
        const int first = LocusAlleleCounts.empty() ? 0 : LocusAlleleCounts[0];
        for (int a = 1; a <= first; ++a)
            Allele->addItem(QString::number(a));
        Allele->setCurrentIndex(Allele->count() > 0 ? 0 : -1);
        Locus->setCurrentIndex(Locus->count() > 0 ? 0 : -1);
        // LocusChange refills Allele for the selected locus and plots it.
        LocusChange();
        break;
    }
    }
}

// Loads with the kind now checked, then shows the column list in place of the locus and allele
// pickers.
void TForm3::UPClick()
{
    LoadDataFile();
    Locus->hide();
    Allele->hide();
    Llocus->hide();
    Lallele->hide();
    xi->show();
    col->show();
}

// The same load, then shows the locus and allele pickers in place of the column list.
void TForm3::sourceClick()
{
    LoadDataFile();
    Locus->show();
    Allele->show();
    Llocus->show();
    Lallele->show();
    xi->hide();
    col->hide();
}

void TForm3::OpenClick()
{
    // Several files are the chains of one run.
    const QStringList paths = dialogs_.openFiles(this, QStringLiteral("Open data file"), QString());
    if (paths.isEmpty())
        return;
    showFiles(paths);
    // Uses the kind currently checked; if the file is another kind, LoadDataFile switches the
    // button and reloads.
    LoadDataFile();
}

void TForm3::xiChange()
{
    // The list index is 0-based and columns are 1-based.
    PlotColumn(xi->currentIndex() + 1);
}

void TForm3::LocusChange()
{
    Allele->clear();
    const int l = Locus->currentIndex();
    // An index of -1, or one past the scanned loci, counts as no alleles.
    const int alleles = l >= 0 && l < static_cast<int>(LocusAlleleCounts.size()) ? LocusAlleleCounts[static_cast<size_t>(l)] : 0;
    for (int a = 1; a <= alleles; ++a)
        Allele->addItem(QString::number(a));
    Allele->setCurrentIndex(Allele->count() > 0 ? 0 : -1);
    AlleleChange();
}

void TForm3::AlleleChange()
{
    const int l = Locus->currentIndex();
    const int a = Allele->currentIndex();
    // Nothing selected (a file without loci): nothing to plot.
    PlotColumn(l < 0 || a < 0 ? 0 : ColumnOfLocusAllele(LocusAlleleCounts, l, a));
}

// ---- Plotting ----

std::optional<DataRange> TForm3::currentRange()
{
    // Burn-in is checked first, so when both fields are bad only the burn-in error is shown.
    const std::optional<long long> burnIn = WholeNumber(Cutin->text());
    if (!burnIn) {
        dialogs_.error(this, conversionError(QStringLiteral("Burn-in"), Cutin->text()));
        return std::nullopt;
    }
    const std::optional<long long> burnOut = WholeNumber(Cutout->text());
    if (!burnOut) {
        dialogs_.error(this, conversionError(QStringLiteral("Burn-out"), Cutout->text()));
        return std::nullopt;
    }
    return DataRange{*burnIn, *burnOut, RowCount};
}

QString TForm3::columnName(int k) const
{
    // For allele frequencies the name comes from the pickers and k is ignored: the first locus
    // with the second allele gives "locus 1, allele 2".
    if (source->isChecked())
        return QStringLiteral("locus %1, allele %2").arg(Locus->currentIndex() + 1).arg(Allele->currentIndex() + 1);
    // Otherwise the list text of column k, or "column k" when k is 0 or beyond the list.
    return k >= 1 && k <= xi->count() ? xi->itemText(k - 1) : QStringLiteral("column %1").arg(k);
}

void TForm3::showFiles(const QStringList& paths)
{
    ChainFileNames = paths;
    DataFileName = paths.value(0);
    QString title = QStringLiteral("Plot: ") + DataFileName;
    // Three paths give "Plot: <first> and 2 more chains"; two give "... and 1 more chain".
    if (paths.size() > 1)
        title += QStringLiteral(" and %1 more chain%2").arg(paths.size() - 1).arg(paths.size() > 2 ? "s" : "");
    setWindowTitle(title);
}

std::vector<DataRange> TForm3::chainRanges(const DataRange& first) const
{
    std::vector<DataRange> ranges;
    // One range per file, each with the same burn-in and burn-out and that file's own row count
    // where one is recorded.
    for (qsizetype i = 0; i < ChainFileNames.size(); ++i) {
        DataRange r = first;
        if (static_cast<size_t>(i) < ChainRowCounts.size())
            r.rowCount = ChainRowCounts[static_cast<size_t>(i)];
        ranges.push_back(r);
    }
    // The first chain always takes first.rowCount, the RowCount that currentRange put in.
    ranges.front().rowCount = first.rowCount;
    return ranges;
}

void TForm3::showConvergence(const std::vector<std::vector<double>>& draws)
{
    const ConvergenceTexts t = FormatConvergence(draws);
    // Each field gets its text, a "short" dynamic property, a reason as tooltip only when short,
    // and red bold text when short; MCSE and the interval are never marked.
    const struct {
        QLineEdit* field;
        const QString& text;
        bool isShort;
        const char* why;
    } fields[] = {
        {rhat, t.rhat, t.rhatShort, "R-hat is 1.01 or more: the chains disagree."},
        {essBulk, t.essBulk, t.bulkShort, "Fewer than 400 effective draws for the centre of the distribution."},
        {essTail, t.essTail, t.tailShort, "Fewer than 400 effective draws for the 5% and 95% quantiles."},
        {mcse, t.mcse, false, ""},
        {ETI, t.interval, false, ""},
    };
    for (const auto& f : fields) {
        f.field->setText(f.text);
        f.field->setProperty("short", f.isShort);
        f.field->setToolTip(f.isShort ? QString::fromLatin1(f.why) : QString());
        // The whole style sheet is replaced each time, so a figure that recovers loses its red.
        f.field->setStyleSheet(f.isShort ? QStringLiteral("QLineEdit { background: transparent; color: #c00000; font-weight: bold; }")
                                         : QStringLiteral("QLineEdit { background: transparent; }"));
    }
}

void TForm3::clearStatistics(bool windowsToo)
{
    // These fields are always cleared; windowsToo also clears mode, HPDI and width, which
    // otherwise keep their last texts.
    for (QLineEdit* f : {m, var, min, max, rhat, essBulk, essTail, mcse, ETI})
        f->clear();
    if (windowsToo) {
        for (QLineEdit* f : {mode, HPDI, width})
            f->clear();
    }
}

bool TForm3::PlotColumn(int k)
{
    // The series are cleared and chosen before anything can fail, so a bad range leaves an empty
    // chart and empty statistics.
    Serie->clear();
    histogram->clear();
    const PlotType type = checkedPlotType();
    Serie->setActive(type != PlotType::Histogram);
    histogram->setActive(type == PlotType::Histogram);

    const std::optional<DataRange> range = currentRange();
    if (!range) {
        clearStatistics(true);
        return false;
    }
    // Only Histogram takes its bin count from nb_histo; the other types pass kMaxBins.
    const int bins = type == PlotType::Histogram ? nb_histo->value() : kMaxBins;
    // Extra chain series are emptied and hidden first, so only the ones this plot needs come back.
    for (LineSeries* chain : ChainSeries) {
        chain->clear();
        chain->setActive(false);
    }
    ColumnPlot plot;
    if (ChainFileNames.size() > 1) {
        ChainsPlot chains = ComputeChainsPlot(ChainFileNames, chainRanges(*range), k, type, bins);
        plot = std::move(chains.pooled);
        // Only Trace and Mean draw each chain on its own line; histogram and density draw the
        // pooled result.
        if (type == PlotType::Trace || type == PlotType::Mean) {
            // Chain 1 goes to Serie in the user's colour; chain c + 1 goes to ChainSeries[c - 1].
            plot.points = std::move(chains.lines[0]);
            for (size_t c = 1; c < chains.lines.size(); ++c) {
                // Series are created when first needed and then kept: with three chains the first
                // plot adds Chain2 (blue) and Chain3 (green), and later plots reuse them.
                while (ChainSeries.size() < c) {
                    LineSeries* extra = Chart1->addLineSeries(QStringLiteral("Chain%1").arg(ChainSeries.size() + 2));
                    extra->setColor(ChainColor(static_cast<int>(ChainSeries.size()) + 2));
                    ChainSeries.push_back(extra);
                }
                ChainSeries[c - 1]->setActive(true);
                ChainSeries[c - 1]->setPoints(std::move(chains.lines[c]));
            }
        }
        // The convergence figures are computed over every chain's kept draws.
        showConvergence(chains.draws);
    } else {
        plot = ComputeColumnPlot(DataFileName, k, *range, type, bins);
        // A single file counts as one chain of its kept values.
        showConvergence({ReadKeptValues(DataFileName, k, *range)});
    }
    // A column that never changes has no spread to draw: one spike, and a note saying so.
    const bool constant = plot.statistics.n > 0 && plot.statistics.min == plot.statistics.max;
    const bool binned = type == PlotType::Histogram || type == PlotType::Density;
    if (constant && binned) {
        const double v = plot.statistics.min, n = static_cast<double>(plot.statistics.n);
        // Bars get one bar of height n at the value; a line gets a vertical spike from 0 to n.
        // Example: 500 kept rows all equal to 0.3 give a bar or spike of height 500 at x = 0.3.
        plot.points = plot.bars ? QList<QPointF>{QPointF(v, n)} : QList<QPointF>{QPointF(v, 0.0), QPointF(v, n)};
    }
    // The note shows only for a constant column; any other plot clears an earlier note.
    Chart1->setTitle(constant ? QStringLiteral("%1 is %2 in every kept row").arg(columnName(k), GeneralNumberText(plot.statistics.min, 6))
                              : QString(),
                     QFont());
    // Axis titles: what is plotted against what.
    const QString name = columnName(k);
    Chart1->setAxisTitle(Qt::Horizontal, binned ? name : QStringLiteral("iteration (kept rows)"));
    Chart1->setAxisTitle(Qt::Vertical, type == PlotType::Histogram ? QStringLiteral("count")
                                       : type == PlotType::Density ? QStringLiteral("density (count per bin)")
                                       : type == PlotType::Mean    ? QStringLiteral("running mean of ") + name
                                                                   : name);
    // plot.bars, set by the computation, decides which series receives the points.
    if (plot.bars)
        histogram->setPoints(std::move(plot.points));
    else
        Serie->setPoints(std::move(plot.points));

    const std::optional<long long> level = WholeNumber(Cpc->text());
    // An unparsable level still formats the statistics, with level 0 and a flag saying so; the
    // error comes after the chart and fields are filled.
    const StatisticsTexts t = FormatStatistics(plot.statistics, level.value_or(0), level.has_value());
    m->setText(t.mean);
    var->setText(t.variance);
    min->setText(t.min);
    max->setText(t.max);
    mode->setText(t.mode);
    HPDI->setText(t.hpdi);
    width->setText(t.width);
    if (!level) {
        dialogs_.error(this, conversionError(QStringLiteral("Level"), Cpc->text()));
        // False tells LoadDataFile and Refresh1Click not to draw the Summary.
        return false;
    }
    return true;
}

void TForm3::DrawSummary()
{
    // Everything on the page is cleared first, so a bad range leaves it blank.
    pie->clear();
    smallShares->clear();
    model->clear();
    hpdis->clear();
    mModel->clear();
    wgauge->setProgress(0);
    const std::optional<DataRange> range = currentRange();
    if (!range)
        return;
    std::vector<ChainFile> chains;
    const std::vector<DataRange> ranges = chainRanges(*range);
    for (qsizetype i = 0; i < ChainFileNames.size(); ++i)
        chains.push_back({ChainFileNames[i], ranges[static_cast<size_t>(i)]});
    const ::Summary s = ComputeSummary(chains, SourceCount, SourceNames);
    for (const PieSlice& slice : s.slices)
        pie->add(slice.value, slice.label, QColor(slice.color.r, slice.color.g, slice.color.b));
    QStringList small;
    // Shares that the pie leaves unmarked are collected, each mark text with ": " replaced by a
    // space.
    for (int i = 0; i < pie->count(); ++i)
        if (!pie->markShown(i))
            small << pie->markText(i).replace(QStringLiteral(": "), QStringLiteral(" "));
    // For example "Under 2 %: " followed by those shares, separated by commas; the page stays
    // empty when every share is marked.
    smallShares->setText(small.isEmpty() ? QString()
                                         : QStringLiteral("Under %1 %: ").arg(kPieMarkPercent) + small.join(QStringLiteral(", ")));
    for (const IntervalBar& bar : s.intervals)
        hpdis->add(bar.start, bar.end, bar.y, bar.label, QColor(bar.color.r, bar.color.g, bar.color.b));
    // Model bars are drawn only when there is a best model. modelCounts is read at indices 0 to 8,
    // and each count becomes its share of the total: counts of 30 and 70 with the rest zero give
    // 0.3 and 0.7.
    if (s.bestModel > 0) {
        // Probabilities, not sample counts: the axis reads as the chart's title says.
        long long total = 0;
        for (long long count : s.modelCounts)
            total += count;
        for (int mNumber = 1; mNumber <= 9; ++mNumber)
            model->addXY(mNumber, static_cast<double>(s.modelCounts[static_cast<size_t>(mNumber - 1)])
                                      / static_cast<double>(total));
    }
    mModel->setPlainText(s.lines.join(QLatin1Char('\n')));
    // With w fixed, the gauge stays at 0 with a note; otherwise the note is cleared and the gauge
    // is set when there is a value.
    wgauge->setNote(s.wFixed ? QStringLiteral("w not estimated (F0 run)") : QString());
    if (s.gauge && !s.wFixed)
        wgauge->setProgress(*s.gauge);
}

void TForm3::redraw()
{
    // Replots the current selection, through AlleleChange for allele frequencies and the listed
    // column otherwise; the Summary is left as it is.
    if (source->isChecked())
        AlleleChange();
    else
        PlotColumn(xi->currentIndex() + 1);
}

// Each plot-type handler sets whether the bin count can be edited, then replots.
void TForm3::normalClick()
{
    nb_histo->setEnabled(false);
    redraw();
}

void TForm3::meanClick()
{
    nb_histo->setEnabled(false);
    redraw();
}

void TForm3::histoClick()
{
    nb_histo->setEnabled(true);
    redraw();
}

void TForm3::densityClick()
{
    nb_histo->setEnabled(false);
    redraw();
}

// ---- Data range ----

void TForm3::applyBurn(QLineEdit* own, QLineEdit* other, QSlider* slider)
{
    // ClampBurn checks the text against the other field and RowCount, and gives a replacement text
    // when one is needed, plus the slider position.
    const BurnEdit edit = ClampBurn(own->text(), other->text(), RowCount);
    // A new text runs this handler again, which then finds the value in range.
    if (edit.text)
        own->setText(*edit.text);
    // Moving the slider from code fires valueChanged, but TburninChange and TburnoutChange ignore
    // it unless the slider has focus or is held down.
    slider->setValue(edit.sliderPosition);
}

void TForm3::CutinChange()
{
    // Editing burn-in or burn-out only clamps the value and moves the slider; the plot changes at
    // the next replot or Refresh.
    applyBurn(Cutin, Cutout, Tburnin);
}

void TForm3::CutoutChange()
{
    applyBurn(Cutout, Cutin, Tburnout);
}

void TForm3::TburninChange()
{
    // Only a slider the user moves writes its edit; the code moving it does nothing more.
    if (Tburnin->hasFocus() || Tburnin->isSliderDown())
        Cutin->setText(BurnTextForSlider(Tburnin->value(), RowCount));
}

void TForm3::TburnoutChange()
{
    if (Tburnout->hasFocus() || Tburnout->isSliderDown())
        Cutout->setText(BurnTextForSlider(Tburnout->value(), RowCount));
}

void TForm3::nb_histoChange()
{
    bool ok = false;
    const double v = nb_histo->text().toDouble(&ok);
    // Only a number above the maximum is replaced, by the maximum; text that is not a number, or
    // lies below the minimum, stays as typed.
    if (ok && v > nb_histo->maximum())
        nb_histo->setText(QString::number(nb_histo->maximum()));
}

void TForm3::CpcChange()
{
    bool ok = false;
    const double v = Cpc->text().toDouble(&ok);
    if (ok && v > Cpc->maximum())
        Cpc->setText(QString::number(Cpc->maximum()));
}

// ---- Context menu ----

void TForm3::setLineColor(const QColor& color)
{
    // Only chain 1's series and the histogram take the colour; the extra chain series keep their
    // palette colours.
    Serie->setColor(color);
    histogram->setColor(color);
}

void TForm3::Line_RedClick()
{
    setLineColor(QColor(255, 0, 0));
    // Checked explicitly, so a call that does not come from the menu also moves the group's mark.
    Line_Red->setChecked(true);
}

void TForm3::Line_BlackClick()
{
    setLineColor(QColor(0, 0, 0));
    Line_Black->setChecked(true);
}

void TForm3::Line_BlueClick()
{
    setLineColor(QColor(0, 0, 255));
    Line_Blue->setChecked(true);
}

void TForm3::Line_GreenClick()
{
    setLineColor(QColor(0, 128, 0));
    Line_Green->setChecked(true);
}

void TForm3::Line_GrayClick()
{
    setLineColor(QColor(128, 128, 128));
    Line_Gray->setChecked(true);
}

void TForm3::Back_GreyClick()
{
    // "None (grey)" is the window palette's button colour.
    Chart1->setBackgroundColor(palette().color(QPalette::Button));
    Back_Grey->setChecked(true);
}

void TForm3::Back_WhiteClick()
{
    Chart1->setBackgroundColor(QColor(255, 255, 255));
    Back_White->setChecked(true);
}

void TForm3::Grid_OnClick()
{
    Chart1->setGridVisible(true);
    Grid_On->setChecked(true);
}

void TForm3::Grid_OffClick()
{
    Chart1->setGridVisible(false);
    Grid_Off->setChecked(true);
}

void TForm3::LinesClick()
{
    // The style applies to Serie alone, not to the extra chain series.
    Serie->setMarkersVisible(false);
    Serie->setLineVisible(true);
    Lines->setChecked(true);
}

void TForm3::PointsClick()
{
    Serie->setMarkersVisible(true);
    Serie->setLineVisible(false);
    Points->setChecked(true);
}

void TForm3::BothClick()
{
    Serie->setMarkersVisible(true);
    Serie->setLineVisible(true);
    Both->setChecked(true);
}

// ---- Main menu ----

void TForm3::SaveClick()
{
    // With the default suffix png, a name typed without an extension is saved as PNG.
    const QString file = dialogs_.saveFile(this, QStringLiteral("Save graph as"),
                                           QStringLiteral("PNG image (*.png);;SVG drawing (*.svg);;BMP image (*.bmp)"),
                                           QStringLiteral("png"));
    if (file.isEmpty())
        return;
    // The format comes from the extension, in any letter case; anything that is neither .svg nor
    // .bmp is written as PNG.
    const bool svg = file.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
    const bool bmp = file.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive);
    bool saved = false;
    // The page on show decides what is saved.
    if (Pages->currentWidget() == Summary) {
        // The page as it is shown: pie, intervals, model probabilities and the text.
        if (svg) {
            QSvgGenerator generator;
            generator.setFileName(file);
            // Size and view box come from the content widget, so the drawing keeps its on-screen
            // layout.
            generator.setSize(SummaryContent->size());
            generator.setViewBox(SummaryContent->rect());
            generator.setTitle(QStringLiteral("Summary: ") + DataFileName);
            QPainter painter;
            saved = painter.begin(&generator);
            if (saved) {
                SummaryContent->render(&painter);
                saved = painter.end();
            }
        } else {
            // grab() paints the whole content widget, including any part scrolled out of view.
            saved = SummaryContent->grab().save(file, bmp ? "BMP" : "PNG");
        }
    } else {
        // The Details chart, titled with its column so the picture says what it shows.
        const QString shown = Chart1->title();
        // A column-name title while saving when the chart has none; a constant-column note is kept
        // as the title.
        Chart1->setTitle(shown.isEmpty() ? columnName(xi->currentIndex() + 1) : shown, QFont());
        if (svg) {
            QSvgGenerator generator;
            generator.setFileName(file);
            generator.setSize(Chart1->size());
            generator.setViewBox(Chart1->rect());
            QPainter painter;
            saved = painter.begin(&generator);
            if (saved) {
                Chart1->renderTo(painter, QRectF(Chart1->rect()));
                saved = painter.end();
            }
        } else {
            saved = Chart1->renderImage(Qt::white).save(file, bmp ? "BMP" : "PNG");
        }
        // Puts back the title shown on screen, empty or not.
        Chart1->setTitle(shown, QFont());
    }
    if (!saved) {
        // On failure, opening the file for writing finds the reason: the system's error text if it
        // cannot be opened, else a generic one. Opening it this way creates or truncates the file.
        QFile probe(file);
        const QString why = probe.open(QIODevice::WriteOnly) ? QStringLiteral("the image could not be written")
                                                             : probe.errorString();
        dialogs_.error(this, QStringLiteral("Cannot create file \"%1\": %2.").arg(QFileInfo(file).absoluteFilePath(), why));
    }
}

void TForm3::PrintClick()
{
    // Prints the Details chart, whichever page is shown.
    printer_->preview(this, *Chart1);
    Chart1->update();
}

void TForm3::Refresh1Click()
{
    // Allele frequencies only replot. Other kinds replot the column, and UP files also recompute
    // the Summary, but only once the plot succeeded.
    if (source->isChecked()) {
        AlleleChange();
        return;
    }
    if (!PlotColumn(xi->currentIndex() + 1))
        return;
    if (UP->isChecked())
        DrawSummary();
}

void TForm3::FormResize()
{
    const QSize outer = size();
    // The chart is 55 pixels narrower and 333 lower than the window, the tabs 8 and 54: at 801 x
    // 815 that gives a 746 x 482 chart and 793 x 761 tabs.
    Chart1->resize(outer.width() - 55, outer.height() - 333);
    Pages->resize(outer.width() - 8, outer.height() - 54);
}

void TForm3::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The base handler runs first, then the chart and tabs follow every new size.
    FormResize();
}
