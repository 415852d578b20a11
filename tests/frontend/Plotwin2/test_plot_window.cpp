/*
 * Drives a TForm3 plot window through its widgets and its slot methods, with FakePlotDialogs and
 * FakePrinter recording the file choices, errors and previews that would otherwise need a user.
 * Each test opens a fixture or a file written by TempFiles, then checks captions, layout, plotted
 * series, statistics, summary charts and menu state. Several tests show that edits to the texts
 * take effect only on Refresh1Click (F5) or on a new load. The fixture holds one window at a time,
 * and each open replaces it.
 */
#include "FakePlotServices.h"
#include "PlotFixtures.h"
#include "Plotwin2/RedGauge.h"
#include "Plotwin2/Plotwin2.h"
#include "Plotwin2/SpinEdit.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Gathers a combo box's item texts into one list, so that a whole list can be compared in one
// expectation.
QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// n rows; x1 runs 1, 2, 3, ...; w = 0.3 everywhere; model 3 in the first half, 9 after.
std::vector<UpRow> RisingRows(int n)
{
    std::vector<UpRow> rows;
    for (int i = 1; i <= n; ++i) {
        UpRow r;
        r.iteration = 25 * i;
        r.w = 0.3;
        // Integer division: for n = 10, rows 1 to 5 are model 3 and rows 6 to 10 are model 9. The
        // third coefficient is 1 only in model 9.
        r.model = i <= n / 2 ? 3 : 9;
        r.coefficients = {0.5, -0.25, r.model == 9 ? 1.0 : 0.0, 0.0};
        r.x = {static_cast<double>(i), 0.5};
        rows.push_back(r);
    }
    return rows;
}

class PlotWindow : public ::testing::Test {
protected:
    // Assigning the new window destroys the one opened before, so each test sees only the most
    // recent window.
    TForm3& open(const QString& path)
    {
        window_ = std::make_unique<TForm3>(path, nullptr, dialogs_, &printer_);
        return *window_;
    }
    // Showing and activating the window is needed by the tests that rely on focus and real key
    // events, such as typing into the edits or moving a slider as the user.
    TForm3& shown(const QString& path)
    {
        TForm3& w = open(path);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }

    TempFiles files_;
    FakePlotDialogs dialogs_;
    FakePrinter printer_;
    // Members are destroyed in reverse order, so the window goes first, while the dialogs, the
    // printer and the written files it refers to still exist.
    std::unique_ptr<TForm3> window_;
};

TEST_F(PlotWindow, OpensOnAUpFile)
{
    const QString path = FixturePath("up3.out");
    TForm3& w = open(path);
    EXPECT_EQ(w.windowTitle(), "Plot: " + path);
    EXPECT_EQ(w.DataFileName, path);
    // 801 x 815, or what fits the screen (800 x 800 here, as on a small laptop screen).
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w.size(), QSize(801, 815).boundedTo(QSize(room.width() - 20, room.height() - 40)));
    EXPECT_EQ(w.Pages->currentWidget(), w.Details);
    EXPECT_TRUE(w.UP->isChecked());
    // up3.out holds 10 rows with 3 shares. The column list is 8 fixed columns followed by one per
    // share, so x1 sits at index 8.
    EXPECT_EQ(w.RowCount, 10);
    EXPECT_EQ(w.SourceCount, 3);
    EXPECT_EQ(Items(w.xi), (QStringList{"Iteration", "Log likelihood", "w", "Model", "Loglinear 1", "Loglinear 2",
                                        "Loglinear 3", "Loglinear 4", "x1", "x2", "x3"}));
    EXPECT_EQ(w.xi->currentText(), "x1");
    for (QWidget* hidden : std::initializer_list<QWidget*>{w.Locus, w.Allele, w.Llocus, w.Lallele})
        EXPECT_TRUE(hidden->isHidden());
    EXPECT_FALSE(w.xi->isHidden());
    // The first plot is x1 as a trace, with its statistics.
    EXPECT_TRUE(w.Serie->isActive());
    EXPECT_FALSE(w.histogram->isActive());
    ASSERT_EQ(w.Serie->count(), 10);
    EXPECT_EQ(w.Serie->y(0), 0.512345);
    EXPECT_EQ(w.Serie->x(9), 9);
    // Min and max come from the plotted x1 column: the first value, 0.512345, is its smallest.
    EXPECT_EQ(w.min->text(), "0.512345");
    EXPECT_EQ(w.max->text(), "0.55");
    // And the summary page is drawn.
    EXPECT_EQ(w.pie->count(), 3);
    EXPECT_EQ(w.hpdis->count(), 3);
    EXPECT_EQ(w.model->count(), 9);
    EXPECT_EQ(w.mModel->toPlainText().split('\n').value(1), "  Constant and G1 (3)");
    EXPECT_EQ(w.wgauge->progress(), 29);  // fewer than 20 values: the mode is the smallest, 0.295
}

TEST_F(PlotWindow, ControlsAsDesigned)
{
    TForm3& w = open(FixturePath("up3.out"));
    struct Caption {
        const char* name;
        QString text;
    };
    const Caption captions[] = {
        {"UP", "UP"}, {"NP", "NP"}, {"source", "Allele freq."}, {"none", "None"},
        {"normal", "Trace"}, {"mean", "Mean"}, {"histo", "Histogram:"}, {"density", "Density"},
        {"col", "Column to plot :"}, {"Llocus", "Locus: "}, {"Lallele", "Allele:"},
        {"LCutin", "Burn-in:"}, {"LCutout", "Burn-out:"},
        {"Lm", "Mean: "}, {"Lvar", "Variance: "}, {"Lmin", "Min: "}, {"Lmax", "Max:"}, {"Lmode", "Mode:"},
        {"LHPDI", "HPDI:"}, {"Lwidth", "Width:"}, {"Llevel", "Level:"}, {"Lpercent", "%"},
        {"Label3", "Tendancy w for individuals from the"}, {"Label4", "same colony to mate together:"},
    };
    // Every named control is looked up by its object name. A widget that is neither a button nor a
    // label is compared as an empty text.
    for (const Caption& c : captions) {
        QWidget* widget = w.findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr) << c.name;
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(widget))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(widget))
            text = l->text();
        EXPECT_EQ(text, c.text) << c.name;
    }
    EXPECT_EQ(w.PlotGroup->title(), " Plot: ");
    EXPECT_EQ(w.RangeGroup->title(), " Data range: ");
    EXPECT_EQ(w.TypeGroup->title(), " Plot type: ");
    EXPECT_EQ(w.StatsGroup->title(), " Statistics: ");
    EXPECT_EQ(w.Pages->tabText(0), "Details");
    EXPECT_EQ(w.Pages->tabText(1), "Summary");
    EXPECT_EQ(w.Cutin->text(), "0");
    EXPECT_EQ(w.Cutout->text(), "0");
    EXPECT_EQ(w.nb_histo->text(), "30");
    EXPECT_FALSE(w.nb_histo->isEnabled());
    EXPECT_EQ(w.Cpc->text(), "95");
    for (QSlider* s : {w.Tburnin, w.Tburnout}) {
        EXPECT_EQ(s->minimum(), 0);
        EXPECT_EQ(s->maximum(), 100);
        EXPECT_EQ(s->tickInterval(), 5);
        EXPECT_EQ(s->value(), 0);
    }
    EXPECT_EQ(w.xi->maxVisibleItems(), 15);
    EXPECT_EQ(w.Locus->maxVisibleItems(), 10);
    EXPECT_EQ(w.Allele->maxVisibleItems(), 12);
    EXPECT_TRUE(w.normal->isChecked());
    for (QLineEdit* f : {w.m, w.var, w.min, w.max, w.mode, w.HPDI, w.width})
        EXPECT_TRUE(f->isReadOnly());
    EXPECT_EQ(w.Chart1->seriesNames(), (QStringList{"Serie", "histogram"}));
    EXPECT_EQ(w.Chart2->series("pie"), w.pie);
    EXPECT_EQ(w.Chart3->series("model"), w.model);
    EXPECT_EQ(w.Chart4->series("hpdis"), w.hpdis);
    EXPECT_EQ(w.Chart3->title(), "Posterior model probability");
    EXPECT_EQ(w.Chart4->title(), "95% HPDI for xi");
    EXPECT_EQ(w.Serie->color(), QColor(255, 0, 0));
    EXPECT_FALSE(w.Serie->markersVisible());

    EXPECT_EQ(w.Save->text(), "Save graph as...");
    EXPECT_EQ(w.Save->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(w.Open->text(), "Open data file");
    EXPECT_EQ(w.Open->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(w.Print->text(), "Print graph");
    EXPECT_EQ(w.Print->shortcut(), QKeySequence("Ctrl+P"));
    EXPECT_EQ(w.Refresh1->text(), "Refresh (F5)");
    EXPECT_EQ(w.Refresh1->shortcut(), QKeySequence("F5"));
    EXPECT_EQ(w.File1->title(), "File");

    struct Group {
        QMenu* menu;
        QString title;
        QStringList items;
    };
    const Group groups[] = {
        {w.Color1, "Color", {"Red", "Black", "Blue", "Green", "Gray"}},
        {w.Backgroundcolor1, "Background color", {"None (grey)", "White"}},
        {w.Grid1, "Grid", {"On", "Off"}},
        {w.Style1, "Style", {"Lines", "Points", "Both"}},
    };
    for (const Group& g : groups) {
        EXPECT_EQ(g.menu->title(), g.title);
        QStringList items;
        for (QAction* a : g.menu->actions())
            items << a->text();
        EXPECT_EQ(items, g.items);
        // The first action of each menu group starts out checked: red lines, grey background, grid
        // on, lines only.
        EXPECT_TRUE(g.menu->actions().first()->isChecked()) << g.title.toStdString();
    }
}

TEST_F(PlotWindow, LayoutAndResizing)
{
    // The geometries below are those of the window at its opening size, before it is shown.
    TForm3& w = open(FixturePath("up3.out"));
    const QSize outer = w.size();
    EXPECT_EQ(w.Chart1->size(), outer - QSize(55, 333));  // the convergence row sits above it
    EXPECT_EQ(w.Pages->size(), outer - QSize(8, 54));
    EXPECT_EQ(w.minimumSize(), QSize(740, 520));  // narrowing never cuts the statistics off
    EXPECT_EQ(w.PlotGroup->geometry(), QRect(73, 8, 265, 89));
    EXPECT_EQ(w.RangeGroup->geometry(), QRect(73, 104, 265, 81));
    EXPECT_EQ(w.TypeGroup->geometry(), QRect(346, 34, 137, 121));
    EXPECT_EQ(w.StatsGroup->geometry(), QRect(491, 16, 220, 159));
    EXPECT_EQ(w.ConvGroup->geometry(), QRect(73, 186, 638, 44));
    EXPECT_EQ(w.Chart1->pos(), QPoint(24, 236));
    EXPECT_EQ(w.Chart2->geometry(), QRect(0, 16, 513, 329));
    EXPECT_EQ(w.Chart3->geometry(), QRect(396, 376, 386, 321));
    EXPECT_EQ(w.Chart4->geometry(), QRect(3, 392, 401, 289));
    EXPECT_EQ(w.mModel->geometry(), QRect(496, 144, 273, 209));

    // Resizing is only laid out once the window is shown. Chart1 and the pages then grow by
    // exactly the added size, while the summary charts do not.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QSize chart = w.Chart1->size();
    const QSize pages = w.Pages->size();
    w.resize(w.size() + QSize(100, 40));
    QApplication::processEvents();
    EXPECT_EQ(w.Chart1->size(), chart + QSize(100, 40));
    EXPECT_EQ(w.Pages->size(), pages + QSize(100, 40));
    EXPECT_EQ(w.Chart3->size(), QSize(386, 321));  // the summary charts keep their size
}

TEST_F(PlotWindow, MissingFileGivesAWindowWithNothingLoaded)
{
    // A missing file raises no error dialog. The window opens with no columns and nothing plotted.
    TForm3& w = open("/nonexistent/outputUP.out");
    EXPECT_EQ(w.windowTitle(), "Plot: /nonexistent/outputUP.out");
    EXPECT_EQ(w.xi->count(), 0);
    EXPECT_EQ(w.Serie->count(), 0);
    EXPECT_TRUE(dialogs_.errors.isEmpty());
}

TEST_F(PlotWindow, NpNamesAndTheSummaryKeepsWhatItShowed)
{
    TForm3& w = open(FixturePath("up3.out"));
    const QString summary = w.mModel->toPlainText();
    // OpenClick takes its file from openToReturn here, as FakePlotDialogs answers the open dialog
    // with it.
    dialogs_.openToReturn = FixturePath("np13.out");
    w.OpenClick();
    EXPECT_EQ(w.windowTitle(), "Plot: " + FixturePath("np13.out"));
    // An NP file opened while UP is chosen is read as what it is, not as 5 shares of nonsense.
    EXPECT_TRUE(w.NP->isChecked());
    const QStringList names = Items(w.xi);
    ASSERT_EQ(names.size(), 13);
    EXPECT_EQ(names.mid(0, 4), (QStringList{"x dir. var", "Alphax1", "Alphax2", "Alphax3"}));
    EXPECT_EQ(names[4], "Scalar1");
    EXPECT_EQ(names[12], "Scalar9");
    // An NP file starts at its first column, whereas a UP file starts at x1.
    EXPECT_EQ(w.xi->currentIndex(), 0);
    ASSERT_EQ(w.Serie->count(), 4);
    EXPECT_EQ(w.Serie->y(0), 0.5);  // column 1
    w.Pages->setCurrentIndex(1);
    w.Refresh1Click();  // F5 with NP checked leaves the summary alone
    EXPECT_EQ(w.mModel->toPlainText(), summary);
    EXPECT_EQ(w.pie->count(), 3);  // up3.out's, kept since
    // Choosing none names the columns by their numbers, starting from 1.
    w.none->setChecked(true);
    EXPECT_EQ(Items(w.xi).mid(0, 3), (QStringList{"1", "2", "3"}));
}

TEST_F(PlotWindow, AlleleFrequencyColumnsByLocusAndAllele)
{
    TForm3& w = open(FixturePath("up3.out"));
    dialogs_.openToReturn = FixturePath("p_4_6.out");
    w.OpenClick();
    w.source->setChecked(true);
    EXPECT_TRUE(w.xi->isHidden());
    EXPECT_TRUE(w.col->isHidden());
    EXPECT_FALSE(w.Locus->isHidden());
    EXPECT_FALSE(w.Allele->isHidden());
    // p_4_6.out has two loci, with 4 and 6 alleles. The Allele list is rebuilt from the chosen
    // locus's count in LocusAlleleCounts.
    EXPECT_EQ(w.LocusAlleleCounts, (std::vector<int>{4, 6}));
    EXPECT_EQ(Items(w.Locus), (QStringList{"1", "2"}));
    EXPECT_EQ(Items(w.Allele), (QStringList{"1", "2", "3", "4"}));
    ASSERT_EQ(w.Serie->count(), 3);
    EXPECT_EQ(w.Serie->y(0), 0.251);  // column 3

    w.Locus->setCurrentIndex(1);
    w.LocusChange();
    EXPECT_EQ(Items(w.Allele), (QStringList{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(w.Serie->y(0), 0.267667);  // column 8
    w.Allele->setCurrentIndex(5);
    w.AlleleChange();
    EXPECT_EQ(w.Serie->y(0), 0.272667);  // column 13
    // Refresh keeps the chosen locus and allele, so the plotted column does not change.
    w.Refresh1Click();
    EXPECT_EQ(w.Serie->y(0), 0.272667);

    // Back to UP: the column list comes back.
    w.UP->setChecked(true);
    EXPECT_FALSE(w.xi->isHidden());
    EXPECT_TRUE(w.Locus->isHidden());
}

TEST_F(PlotWindow, DataRangeEditsAndSliders)
{
    // 1000 rows let the clamp be seen: burn-in 2000 becomes 1000 - 0 - 2 = 998, at slider position
    // 99, and burn-in 100 is slider position 10.
    TForm3& w = shown(files_.writeUp("runUP.out", RisingRows(1000)));
    ASSERT_EQ(w.RowCount, 1000);
    w.Cutin->setText("2000");
    EXPECT_EQ(w.Cutin->text(), "998");
    EXPECT_EQ(w.Tburnin->value(), 99);
    w.Cutin->setText("100");
    EXPECT_EQ(w.Tburnin->value(), 10);
    // The code moving a slider writes nothing.
    w.Tburnout->setValue(30);
    EXPECT_EQ(w.Cutout->text(), "0");
    // The user moving it does.
    w.Tburnin->setFocus();
    ASSERT_TRUE(w.Tburnin->hasFocus());
    w.Tburnin->setValue(50);
    EXPECT_EQ(w.Cutin->text(), "500");
    EXPECT_EQ(w.Tburnin->value(), 50);

    w.Cutin->setText("100");
    w.Cutout->setText("50");
    // After F5 the kept rows are 101 to 950 (850 of them). x1 equals the row number, and x counts
    // positions from 0.
    w.Refresh1Click();
    ASSERT_EQ(w.Serie->count(), 850);
    EXPECT_EQ(w.Serie->y(0), 101);
    EXPECT_EQ(w.Serie->y(849), 950);
    EXPECT_EQ(w.Serie->x(849), 849);
}

TEST_F(PlotWindow, KeyFiltersAndSpinEditLimits)
{
    TForm3& w = shown(FixturePath("up3.out"));
    w.Cutin->clear();
    QTest::keyClicks(w.Cutin, "1a2-");
    EXPECT_EQ(w.Cutin->text(), "8");  // the letter and the minus are dropped; 12 is clamped to 10 - 2
    w.Cutin->setText("5");
    QTest::keyClick(w.Cutin, Qt::Key_Backspace);
    EXPECT_EQ(w.Cutin->text(), "");

    w.histo->setChecked(true);
    EXPECT_TRUE(w.nb_histo->isEnabled());
    w.nb_histo->setFocus();
    w.nb_histo->findChild<QLineEdit*>()->selectAll();
    // Typing gives "250" once the letter is dropped, and the spin edit holds it to its maximum of
    // 200 bins.
    QTest::keyClicks(w.nb_histo, "25x0");
    EXPECT_EQ(w.nb_histo->text(), "200");
    w.nb_histo->setText("1");
    w.Cpc->setFocus();  // leaving the spin edit puts it back to its minimum
    EXPECT_EQ(w.nb_histo->text(), "2");
    w.Cpc->findChild<QLineEdit*>()->selectAll();
    // The level for the HPDI is held to at most 99 %.
    QTest::keyClicks(w.Cpc, "150");
    EXPECT_EQ(w.Cpc->text(), "99");
}

TEST_F(PlotWindow, PlotTypes)
{
    std::vector<double> values;
    for (int i = 0; i <= 100; ++i)
        values.push_back(i / 100.0);
    // The plain column file is shown with none chosen, so its one column is plotted as numbers.
    TForm3& w = open(files_.writeColumn("c.out", values));
    w.none->setChecked(true);
    ASSERT_EQ(w.Serie->count(), 101);

    w.histo->setChecked(true);
    EXPECT_TRUE(w.nb_histo->isEnabled());
    EXPECT_TRUE(w.histogram->isActive());
    EXPECT_FALSE(w.Serie->isActive());
    ASSERT_EQ(w.histogram->count(), 30);
    EXPECT_EQ(w.histogram->x(0), 0);
    EXPECT_NEAR(w.histogram->x(29), 1, 1e-12);
    // F5 reads an empty bin count as the minimum, 2, and writes "2" back into the box.
    w.nb_histo->setText("");
    w.Refresh1Click();
    EXPECT_EQ(w.histogram->count(), 2);  // an empty text reads as the minimum
    EXPECT_EQ(w.nb_histo->text(), "2");

    // The density draws on Serie and empties the histogram series. The bin box is only enabled for
    // the histogram.
    w.density->setChecked(true);
    EXPECT_FALSE(w.nb_histo->isEnabled());
    ASSERT_EQ(w.Serie->count(), 50);
    EXPECT_EQ(w.Serie->x(0), 0);
    EXPECT_NEAR(w.Serie->x(49), 1, 1e-12);
    EXPECT_EQ(w.histogram->count(), 0);

    w.mean->setChecked(true);
    ASSERT_EQ(w.Serie->count(), 101);
    // The running mean of 0, 0.01, ..., 1 ends at their mean, 0.5.
    EXPECT_NEAR(w.Serie->y(100), 0.5, 1e-12);
    // The statistics describe the column, whatever is drawn.
    EXPECT_EQ(w.m->text(), "0.5");
    EXPECT_EQ(w.min->text(), "0");
    EXPECT_EQ(w.max->text(), "1");
    EXPECT_FALSE(w.HPDI->text().isEmpty());
}

TEST_F(PlotWindow, ContextMenuActsOnChart1AndSurvivesRedrawsAndLoads)
{
    TForm3& w = shown(FixturePath("up3.out"));
    // A right click is sent to Chart1's viewport, which must open PopupMenu1.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 100), w.Chart1->viewport()->mapToGlobal(QPoint(100, 100)));
    QApplication::sendEvent(w.Chart1->viewport(), &event);
    EXPECT_TRUE(w.PopupMenu1->isVisible());
    w.PopupMenu1->hide();

    w.histo->setChecked(true);
    w.Line_Blue->trigger();
    EXPECT_TRUE(w.Line_Blue->isChecked());
    EXPECT_FALSE(w.Line_Red->isChecked());
    EXPECT_EQ(w.histogram->color(), QColor(0, 0, 255));
    // The chart is rendered to an image and its exactly blue and exactly red pixels are counted:
    // the bars must be drawn in the new colour, and no red may be left.
    const QImage bars = w.Chart1->renderImage();
    int blue = 0, red = 0;
    for (int y = 0; y < bars.height(); ++y) {
        for (int x = 0; x < bars.width(); ++x) {
            blue += bars.pixel(x, y) == qRgb(0, 0, 255);
            red += bars.pixel(x, y) == qRgb(255, 0, 0);
        }
    }
    EXPECT_GT(blue, 1000);
    EXPECT_EQ(red, 0);
    w.normal->setChecked(true);
    EXPECT_EQ(w.Serie->color(), QColor(0, 0, 255));

    // Points shows markers without the line, while Both shows the two together.
    w.Points->trigger();
    EXPECT_TRUE(w.Serie->markersVisible());
    EXPECT_FALSE(w.Serie->lineVisible());
    w.Both->trigger();
    EXPECT_TRUE(w.Serie->markersVisible());
    EXPECT_TRUE(w.Serie->lineVisible());
    w.Points->trigger();

    w.Grid_Off->trigger();
    EXPECT_FALSE(w.Chart1->gridVisible());
    w.Back_White->trigger();
    EXPECT_EQ(w.Chart1->backgroundColor(), QColor(255, 255, 255));
    EXPECT_NE(w.Chart2->backgroundColor(), QColor(255, 255, 255));  // Chart1 only

    dialogs_.openToReturn = FixturePath("np12.out");
    // Colour, style, grid and background are kept across a new load and a refresh.
    w.OpenClick();
    w.Refresh1Click();
    EXPECT_EQ(w.Serie->color(), QColor(0, 0, 255));
    EXPECT_TRUE(w.Serie->markersVisible());
    EXPECT_FALSE(w.Serie->lineVisible());
    EXPECT_FALSE(w.Chart1->gridVisible());
    EXPECT_EQ(w.Chart1->backgroundColor(), QColor(255, 255, 255));

    w.Back_Grey->trigger();
    // The grey background is the window palette's button colour, not a fixed colour.
    EXPECT_EQ(w.Chart1->backgroundColor(), w.palette().color(QPalette::Button));
    w.Line_Green->trigger();
    EXPECT_EQ(w.Serie->color(), QColor(0, 128, 0));
    w.Line_Gray->trigger();
    // A colour chosen from the menu applies to both the histogram series and Serie.
    EXPECT_EQ(w.histogram->color(), QColor(128, 128, 128));
    w.Line_Black->trigger();
    EXPECT_EQ(w.Serie->color(), QColor(0, 0, 0));
    w.Lines->trigger();
    EXPECT_FALSE(w.Serie->markersVisible());
    w.Grid_On->trigger();
    EXPECT_TRUE(w.Chart1->gridVisible());
}

TEST_F(PlotWindow, SaveWritesTheChartOfThePageShown)
{
    TForm3& w = shown(FixturePath("up3.out"));
    dialogs_.saveToReturn = files_.path("graph.bmp");
    w.SaveClick();
    // The save dialog offers PNG, SVG and BMP with png as the default suffix. The file is written
    // in the format of the suffix the user chose, so graph.bmp loads back as a BMP.
    EXPECT_EQ(dialogs_.saveFilter, "PNG image (*.png);;SVG drawing (*.svg);;BMP image (*.bmp)");
    EXPECT_EQ(dialogs_.saveSuffix, "png");
    QImage saved(files_.path("graph.bmp"), "BMP");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), w.Chart1->size());
    // The chart gets the column's name as its title only while it is saved. After saving the title
    // is empty again, while the SVG still holds x1.
    EXPECT_TRUE(w.Chart1->title().isEmpty());  // the column's title was for the picture only

    dialogs_.saveToReturn = files_.path("graph.svg");
    w.SaveClick();
    QFile svg(files_.path("graph.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray drawing = svg.readAll();
    EXPECT_TRUE(drawing.contains("<svg"));
    EXPECT_TRUE(drawing.contains("x1")) << "the column's name titles the chart";

    // From the Summary page it is the Summary page.
    w.Pages->setCurrentWidget(w.Summary);
    QApplication::processEvents();
    dialogs_.saveToReturn = files_.path("fromsummary.png");
    w.SaveClick();
    QImage png(files_.path("fromsummary.png"), "PNG");
    ASSERT_FALSE(png.isNull());
    // From the Summary page the saved image is SummaryContent at its own size.
    EXPECT_EQ(png.size(), w.SummaryContent->size());

    // Cancelling writes nothing.
    const QStringList before = QDir(files_.path("")).entryList(QDir::Files);
    dialogs_.saveToReturn.clear();
    w.SaveClick();
    EXPECT_EQ(QDir(files_.path("")).entryList(QDir::Files), before);
    // saveCalls is 4 because the cancelled save also asked the dialog.
    EXPECT_EQ(dialogs_.saveCalls, 4);
    EXPECT_TRUE(dialogs_.errors.isEmpty());

    dialogs_.saveToReturn = "/nonexistent/folder/g.bmp";
    w.SaveClick();
    ASSERT_EQ(dialogs_.errors.size(), 1);
    // A path that cannot be written gives one error naming the path and the system's reason.
    EXPECT_EQ(dialogs_.errors[0], "Cannot create file \"/nonexistent/folder/g.bmp\": No such file or directory.");
}

TEST_F(PlotWindow, AxisTitlesTheBinsBoxAndAConstantColumn)
{
    std::vector<UpRow> rows = RisingRows(10);
    TForm3& w = open(files_.writeUp("runUP.out", rows));
    // A trace's horizontal axis counts kept rows. A histogram's axes are the column and the count.
    EXPECT_EQ(w.Chart1->axisTitle(Qt::Horizontal), "iteration (kept rows)");
    EXPECT_EQ(w.Chart1->axisTitle(Qt::Vertical), "x1");
    w.histo->setChecked(true);
    EXPECT_EQ(w.Chart1->axisTitle(Qt::Horizontal), "x1");
    EXPECT_EQ(w.Chart1->axisTitle(Qt::Vertical), "count");
    EXPECT_GE(w.nb_histo->width(), 48);  // room for "200" beside the arrows
    // x2 is 0.5 in every row: one spike and a note, not an empty chart.
    w.density->setChecked(true);
    w.xi->setCurrentIndex(9);
    w.xiChange();
    EXPECT_EQ(w.Chart1->title(), "x2 is 0.5 in every kept row");
    // A constant column gives Serie two points: the first at the column's value, the second
    // holding the number of kept rows, 10.
    ASSERT_EQ(w.Serie->count(), 2);
    EXPECT_EQ(w.Serie->x(0), 0.5);
    EXPECT_EQ(w.Serie->y(1), 10);
}

TEST_F(PlotWindow, PrintShowsTheDetailsChart)
{
    TForm3& w = open(FixturePath("up3.out"));
    w.Pages->setCurrentWidget(w.Summary);
    // Print previews Chart1 even when the Summary page is shown.
    w.PrintClick();
    EXPECT_EQ(printer_.calls, 1);
    EXPECT_EQ(printer_.chart, w.Chart1);
}

TEST_F(PlotWindow, RefreshAfterABurnInChangeRedrawsStatisticsAndSummary)
{
    std::vector<UpRow> rows = RisingRows(100);
    // w is 0.2 in the first 60 rows and 0.8 after, so a burn-in of 70 keeps only rows where w is
    // 0.8.
    for (int i = 0; i < 100; ++i)
        rows[static_cast<size_t>(i)].w = i < 60 ? 0.2 : 0.8;
    TForm3& w = open(files_.writeUp("runUP.out", rows));
    const QString mean = w.m->text();
    const QString text = w.mModel->toPlainText();
    const double slice = w.pie->value(0);
    const int gauge = w.wgauge->progress();
    EXPECT_EQ(w.mModel->toPlainText().split('\n').value(1), "  Constant and G1 (3)");

    w.Cutin->setText("70");
    // Nothing is redrawn until F5.
    EXPECT_EQ(w.m->text(), mean);
    w.Refresh1Click();
    EXPECT_NE(w.m->text(), mean);
    // Rows 71 to 100 are kept: x1's mean is (71 + 100) / 2 = 85.5. Every kept row is past row 50,
    // so it is in model 9, and w's mode of 0.8 shows as 80.
    EXPECT_EQ(w.m->text(), "85.5");
    EXPECT_NE(w.mModel->toPlainText(), text);
    EXPECT_EQ(w.mModel->toPlainText().split('\n').value(1), "  All (9)");
    EXPECT_NE(w.pie->value(0), slice);
    EXPECT_NE(w.wgauge->progress(), gauge);
    EXPECT_EQ(w.wgauge->progress(), 80);
    EXPECT_EQ(w.model->y(8), 1.0);  // all 30 kept rows in model 9: a probability of 1
    EXPECT_EQ(w.model->y(2), 0);
}

TEST_F(PlotWindow, RowsWrittenAfterTheLoadWaitForTheNextLoad)
{
    const QString file = files_.writeUp("runUP.out", RisingRows(10));
    TForm3& w = open(file);
    // The file grows to 20 rows. F5 redraws from what was loaded and does not read the file again.
    files_.writeUp("runUP.out", RisingRows(20));
    w.Refresh1Click();
    EXPECT_EQ(w.RowCount, 10);
    EXPECT_EQ(w.Serie->count(), 10);
    w.NP->setChecked(true);
    // Switching the kind away and back loads the file again, this time with all 20 rows.
    w.UP->setChecked(true);
    EXPECT_EQ(w.RowCount, 20);
    EXPECT_EQ(w.Serie->count(), 20);
}

TEST_F(PlotWindow, EmptyFileShowsNothing)
{
    TForm3& w = open(files_.write("emptyUP.out", ""));
    EXPECT_EQ(w.RowCount, 0);
    EXPECT_EQ(w.Serie->count(), 0);
    for (QLineEdit* f : {w.m, w.var, w.min, w.max, w.mode, w.HPDI, w.width})
        EXPECT_TRUE(f->text().isEmpty());
    EXPECT_EQ(w.pie->count(), 0);
    EXPECT_EQ(w.model->count(), 0);
    EXPECT_EQ(w.hpdis->count(), 0);
    EXPECT_TRUE(w.mModel->toPlainText().isEmpty());
    w.Cutin->setText("5");
    // With 0 rows the burn-in can only be 0, so the text is rewritten.
    EXPECT_EQ(w.Cutin->text(), "0");
    EXPECT_EQ(w.Tburnin->value(), 0);
    EXPECT_TRUE(dialogs_.errors.isEmpty());
}

TEST_F(PlotWindow, BurnInAndBurnOutTogetherKeepTwoRows)
{
    TForm3& w = open(files_.writeUp("runUP.out", RisingRows(10)));
    ASSERT_FALSE(w.m->text().isEmpty());
    w.Cutin->setText("5");
    // With 10 rows and a burn-in of 5, the burn-out may be at most 10 - 5 - 2 = 3.
    w.Cutout->setText("5");  // clamped to 3: rows 6 and 7 stay
    EXPECT_EQ(w.Cutout->text(), "3");
    w.Refresh1Click();
    EXPECT_EQ(w.Serie->count(), 2);
    // The sample variance of 6 and 7 is (0.25 + 0.25) / (2 - 1) = 0.5.
    EXPECT_EQ(w.var->text(), "0.5");
}

TEST_F(PlotWindow, EmptyNumberTextsShowTheConversionError)
{
    TForm3& w = open(FixturePath("up3.out"));
    w.Cutin->setText("");
    // An empty burn-in is 0 for the edit's own consistency, but a pass needs a whole number.
    w.Refresh1Click();
    ASSERT_EQ(dialogs_.errors.size(), 1);
    EXPECT_EQ(dialogs_.errors[0], "Burn-in: '' is not a valid integer value");
    // A failed burn-in conversion leaves the chart and statistics empty, not showing the previous
    // values.
    EXPECT_EQ(w.Serie->count(), 0);
    EXPECT_TRUE(w.m->text().isEmpty());
    EXPECT_TRUE(w.HPDI->text().isEmpty());

    w.Cutin->setText("0");
    w.Cpc->setText("");
    // An empty level is one error. The trace, mean and variance are still drawn, but the HPDI and
    // the mode stay empty.
    w.Refresh1Click();
    ASSERT_EQ(dialogs_.errors.size(), 2);
    EXPECT_EQ(w.Serie->count(), 10);
    EXPECT_FALSE(w.m->text().isEmpty());
    EXPECT_FALSE(w.var->text().isEmpty());
    EXPECT_TRUE(w.HPDI->text().isEmpty());
    EXPECT_TRUE(w.mode->text().isEmpty());

    w.Cpc->setText("60");
    w.Refresh1Click();
    // A valid level fills the HPDI again without raising a further error.
    EXPECT_EQ(dialogs_.errors.size(), 2);
    EXPECT_FALSE(w.HPDI->text().isEmpty());
}

}  // namespace
