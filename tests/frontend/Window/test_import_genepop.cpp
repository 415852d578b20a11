/*
 * These tests cover the import dialog, which turns a GENEPOP file, or a VCF with its population
 * map, into source and mixture data files. ScriptedDialogs replays queued file answers and records
 * every error, message and caption shown. Open fills the sample table; each row then gets a role
 * from its combo box and G1 and G2 values, typed or loaded from a factors file, while Labels names
 * the rows. Convert checks the choices, writes prefix_source.txt and prefix_mixture.txt into the
 * chosen folder, and accepts the dialog. The modal paths, the static run and the main window's
 * import button are driven from a zero-delay timer that fires inside the dialog's event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>

#include "Platform/Dialogs.h"
#include "Window/ImportGenepopDialog.h"
#include "Core/RunConfiguration.h"
#include "Window/SetupWindow.h"

namespace {

// Answers the dialogs in order and records what was shown.
class ScriptedDialogs : public Dialogs {
public:
    // Each file dialog pops the front answer, so the queue must follow the order in which the test
    // triggers dialogs: for example the data file, then labels, then factors.
    std::deque<QString> files;  // answers of the coming file dialogs; empty: cancelled
    QString folder;
    QStringList errors, messages, fileCaptions;

    void error(QWidget*, const QString& text) override { errors << text; }
    void message(QWidget*, const QString&, const QString& text) override { messages << text; }
    // Every confirmation is answered yes.
    bool confirm(QWidget*, const QString&) override { return true; }
    // The caption of each open-file dialog is kept, so a test can check which file was asked for,
    // such as the population map after a VCF.
    QString openFile(QWidget*, const QString& caption, const QString&) override
    {
        fileCaptions << caption;
        if (files.empty()) return QString();
        const QString f = files.front();
        files.pop_front();
        return f;
    }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    // The same folder answers every folder dialog; an empty folder means the dialog was cancelled.
    QString selectFolder(QWidget*, const QString&, const QString&) override { return folder; }
};

// The data has two loci, A and B, and three Pop blocks: a1 and a2 (two individuals), "b 1" (one)
// and m1 (one). The table names each sample after its last individual, so the rows are "a2", "b 1"
// and "m1".
const char* kSmall =
    "three samples\nA, B\nPop\na1 , 0101 0102\na2 , 0202 0101\nPop\nb 1 , 0303 0202\nPop\nm1 , 0103 0000\n";

// The file is closed and flushed when f goes out of scope, before the path is returned.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Index 1 marks the row as a source and index 2 as the mixture, as the tests below show.
void SetRole(ImportGenepopDialog& d, int row, int index)
{
    qobject_cast<QComboBox*>(d.samples->cellWidget(row, ImportGenepopDialog::ColRole))->setCurrentIndex(index);
}

// The cell must already hold an item, or the call dereferences null.
void Type(ImportGenepopDialog& d, int row, int column, const QString& text)
{
    d.samples->item(row, column)->setText(text);
}

QString Cell(const ImportGenepopDialog& d, int row, int column)
{
    return d.samples->item(row, column)->text();
}

const QString kExample = QStringLiteral(ORVANTA_SOURCE_DIR "/examples/microbov/");

}  // namespace

// Opening sets the output folder to the GENEPOP file's folder and the prefix to its base name.
// Convert stays disabled until a file is open, and every sample starts out ignored.
TEST(ImportGenepopDialog, ListsTheSamplesOfTheOpenedFile)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    dialogs.files = {Write(dir, "small.gen", kSmall)};
    ImportGenepopDialog d(dialogs);
    EXPECT_FALSE(d.Convert->isEnabled());
    d.Open->click();
    EXPECT_EQ(dialogs.fileCaptions, QStringList{"Open GENEPOP file"});
    ASSERT_EQ(d.samples->rowCount(), 3);
    EXPECT_EQ(Cell(d, 0, ImportGenepopDialog::ColName), "a2");
    EXPECT_EQ(Cell(d, 0, ImportGenepopDialog::ColIndividuals), "2");
    EXPECT_EQ(Cell(d, 1, ImportGenepopDialog::ColName), "b 1");
    EXPECT_EQ(Cell(d, 2, ImportGenepopDialog::ColNumber), "3");
    EXPECT_EQ(d.folder->text(), QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(d.prefix->text(), "small");
    EXPECT_TRUE(d.Convert->isEnabled());
    EXPECT_EQ(d.Lsummary->text(), "0 sources, no mixture, 3 ignored");
    // G1 and G2 are typed for sources only.
    EXPECT_FALSE(d.samples->item(0, ImportGenepopDialog::ColG1)->flags() & Qt::ItemIsEditable);
    // Marking the row as a source makes its G1 cell editable.
    SetRole(d, 0, 1);
    EXPECT_TRUE(d.samples->item(0, ImportGenepopDialog::ColG1)->flags() & Qt::ItemIsEditable);
}

// Row 1 is marked before row 0 to show that sources are written in file order, not in the order
// they were marked. The G2 text " 0.5 " checks that surrounding spaces are trimmed.
TEST(ImportGenepopDialog, ConvertsTheMarkedSamples)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    dialogs.files = {Write(dir, "small.gen", kSmall)};
    QDir(dir.path()).mkdir("out");
    dialogs.folder = dir.filePath("out");
    ImportGenepopDialog d(dialogs);
    d.Open->click();
    d.Browsefolder->click();
    d.prefix->setText("run1");
    SetRole(d, 1, 1);
    SetRole(d, 0, 1);
    SetRole(d, 2, 2);
    Type(d, 0, ImportGenepopDialog::ColG1, "1");
    Type(d, 0, ImportGenepopDialog::ColG2, " 0.5 ");
    Type(d, 1, ImportGenepopDialog::ColG1, "0");
    Type(d, 1, ImportGenepopDialog::ColG2, "-2");
    // The summary follows every role change; the mixture is named by its 1-based position, here 3,
    // with its individual count.
    EXPECT_EQ(d.Lsummary->text(), "2 sources, mixture: sample 3 (1 individuals), 0 ignored");
    d.Convert->click();
    EXPECT_EQ(dialogs.errors, QStringList());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.model.sourcePath(), dir.filePath("out/run1_source.txt"));
    EXPECT_EQ(d.model.mixturePath(), dir.filePath("out/run1_mixture.txt"));
    // Sources in file order: sample 1 (G1 1), then sample 2.
    const QByteArray source = ReadAll(d.model.sourcePath());
    EXPECT_TRUE(source.contains("\n2 2\n")) << source.constData();
    EXPECT_TRUE(source.contains("\n1 0\n")) << source.constData();
    const QByteArray mixture = ReadAll(d.model.mixturePath());
    // The two sources' G2 values, 0.5 from row 0 and -2 from row 1, appear in file order in the
    // mixture file.
    EXPECT_TRUE(mixture.contains("\n0.5 -2\n1\n")) << mixture.constData();
    EXPECT_TRUE(mixture.endsWith("\n1 2 9999\n")) << mixture.constData();
    EXPECT_TRUE(QFile::exists(dir.filePath("out/run1_alleles.csv")));
}

// Marking a second mixture sends the first one back to ignored, so at most one row is ever the
// mixture.
TEST(ImportGenepopDialog, OnlyOneMixture)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    dialogs.files = {Write(dir, "small.gen", kSmall)};
    ImportGenepopDialog d(dialogs);
    d.Open->click();
    SetRole(d, 0, 2);
    SetRole(d, 2, 2);
    EXPECT_EQ(qobject_cast<QComboBox*>(d.samples->cellWidget(0, ImportGenepopDialog::ColRole))->currentText(), "ignored");
    EXPECT_EQ(d.model.rows()[0].role, ImportGenepopModel::Role::Ignored);
    EXPECT_EQ(d.model.rows()[2].role, ImportGenepopModel::Role::Mixture);
}

TEST(ImportGenepopDialog, RefusalsAreShownAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QString small = Write(dir, "small.gen", kSmall);
    const QString bad = Write(dir, "bad.gen", "t\nA\nPop\na , 0101\nb , 01\n");
    {
        ScriptedDialogs dialogs;
        dialogs.files = {bad};
        ImportGenepopDialog d(dialogs);
        d.Open->click();
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_EQ(dialogs.errors[0], bad + ", line 5: genotype \"01\" at locus 1 (A) holds a single allele; haploid data "
                                           "cannot be converted: expected 2 alleles of 2 or 3 digits each, e.g. 0410 or 090090.");
        EXPECT_EQ(d.samples->rowCount(), 0);
        EXPECT_FALSE(d.Convert->isEnabled());
    }
    // Each case marks the rows of a freshly opened small.gen in a different way. Column 6 is G2,
    // as the second case's message shows.
    const struct {
        void (*mark)(ImportGenepopDialog&);
        const char* error;
    } cases[] = {
        {[](ImportGenepopDialog& d) { SetRole(d, 0, 1); SetRole(d, 1, 1); Type(d, 0, 5, "1"); Type(d, 0, 6, "1"); Type(d, 1, 5, "0"); Type(d, 1, 6, "0"); },
         "No mixture; expected one sample marked as the mixture."},
        {[](ImportGenepopDialog& d) { SetRole(d, 0, 1); SetRole(d, 1, 1); SetRole(d, 2, 2); Type(d, 0, 5, "1"); Type(d, 0, 6, "1,5"); Type(d, 1, 5, "0"); Type(d, 1, 6, "0"); },
         "sample 1 (a2): G2 \"1,5\" is not a number; expected a number with \".\" as the decimal separator."},
        {[](ImportGenepopDialog& d) { SetRole(d, 0, 1); SetRole(d, 2, 2); Type(d, 0, 5, "1"); Type(d, 0, 6, "1"); },
         "small.gen: 1 source chosen; expected at least 2."},
        {[](ImportGenepopDialog& d) { SetRole(d, 0, 1); SetRole(d, 1, 1); SetRole(d, 2, 2); Type(d, 0, 5, "1"); Type(d, 0, 6, "1"); Type(d, 1, 5, "0"); Type(d, 1, 6, "0"); d.prefix->setText(QString(130, 'x')); },
         "_source.txt: the name has"},
    };
    // After each refused Convert, the folder holds only the two .gen files written above, so
    // nothing was written, and the dialog is not accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        ScriptedDialogs dialogs;
        dialogs.files = {small};
        ImportGenepopDialog d(dialogs);
        d.Open->click();
        c.mark(d);
        d.Convert->click();
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(dialogs.errors[0].contains(c.error)) << dialogs.errors[0].toStdString();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }
}

// Loading the factors fills G1 and G2 and marks the listed samples as sources, here 8 of the 15,
// leaving 7 ignored. Row 0 is then made the mixture. The source header checked below reports those
// 8 sources and 30 loci.
TEST(ImportGenepopDialog, LoadsLabelsAndFactorsOfTheCattleExample)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    dialogs.files = {kExample + "microbov.gen", kExample + "breeds.csv", kExample + "factors.csv"};
    dialogs.folder = dir.path();
    ImportGenepopDialog d(dialogs);
    d.Open->click();
    d.Labels->click();
    d.Factors->click();
    ASSERT_EQ(dialogs.errors, QStringList());
    ASSERT_EQ(d.samples->rowCount(), 15);
    EXPECT_EQ(Cell(d, 1, ImportGenepopDialog::ColLabel), "Zebu");
    EXPECT_EQ(Cell(d, 1, ImportGenepopDialog::ColG1), "1");
    EXPECT_EQ(Cell(d, 9, ImportGenepopDialog::ColLabel), "Charolais");
    EXPECT_EQ(Cell(d, 9, ImportGenepopDialog::ColG2), "0");
    EXPECT_EQ(d.model.rows()[6].role, ImportGenepopModel::Role::Ignored);  // Bazadais
    EXPECT_EQ(d.Lsummary->text(), "8 sources, no mixture, 7 ignored");
    SetRole(d, 0, 2);
    d.Browsefolder->click();
    d.Convert->click();
    ASSERT_EQ(dialogs.errors, QStringList());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(ReadAll(d.model.sourcePath()).startsWith("source data converted from GENEPOP by genepop2orvanta: number of sources, number of loci\n8 30\n"));
}

// A VCF asks for its population map next; the rows are the map's populations.
TEST(ImportGenepopDialog, ConvertsTheBundledSnpExampleFromVcfAndItsPopulationMap)
{
    // For a VCF, Open asks next for the population map, and the rows are the map's 11 populations.
    // Labels is disabled, and the prefix drops both extensions of snp.vcf.gz.
    const QString snp = QStringLiteral(ORVANTA_SOURCE_DIR "/examples/snp/");
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    dialogs.files = {snp + "snp.vcf.gz", snp + "snp_popmap.tsv", snp + "snp_factors.csv"};
    dialogs.folder = dir.path();
    ImportGenepopDialog d(dialogs);
    d.Open->click();
    ASSERT_EQ(dialogs.errors, QStringList());
    EXPECT_EQ(dialogs.fileCaptions.value(1), "Open the population map of snp.vcf.gz");
    ASSERT_EQ(d.samples->rowCount(), 11);
    EXPECT_EQ(Cell(d, 0, ImportGenepopDialog::ColName), "pop1");
    EXPECT_EQ(Cell(d, 10, ImportGenepopDialog::ColName), "colony");
    EXPECT_EQ(Cell(d, 3, ImportGenepopDialog::ColIndividuals), "30");
    EXPECT_EQ(Cell(d, 10, ImportGenepopDialog::ColIndividuals), "300");
    EXPECT_FALSE(d.Labels->isEnabled());
    EXPECT_EQ(d.prefix->text(), "snp");
    d.Factors->click();
    ASSERT_EQ(dialogs.errors, QStringList());
    EXPECT_EQ(Cell(d, 8, ImportGenepopDialog::ColG1), "1.21");
    SetRole(d, 10, 2);
    EXPECT_EQ(d.Lsummary->text(), "10 sources, mixture: population colony (300 individuals), 0 ignored");
    d.Browsefolder->click();
    d.Convert->click();
    ASSERT_EQ(dialogs.errors, QStringList());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(ReadAll(d.model.sourcePath()).startsWith("source data converted from VCF by vcf2orvanta: number of sources, number of loci\n10 1988\n"));
    EXPECT_TRUE(ReadAll(d.model.mixturePath()).contains("\n300\n"));
    // The labels file lists the ten sources in order; the mixture population, colony, is left out.
    EXPECT_EQ(ReadAll(dir.filePath("snp_labels.txt")), "pop1\npop2\npop3\npop4\npop5\npop6\npop7\npop8\npop9\npop10\n");
    // 12 loci monomorphic in the chosen samples: ten named, then a count.
    EXPECT_EQ(dialogs.messages.size(), 1);
}

// Cancelling the map's dialog leaves nothing open and shows no error. A map line whose fields are
// separated by a space instead of a tab is refused, with the file and the line named.
TEST(ImportGenepopDialog, AVcfWithoutItsPopulationMapOpensNothing)
{
    const QString snp = QStringLiteral(ORVANTA_SOURCE_DIR "/examples/snp/");
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    dialogs.files = {snp + "snp.vcf.gz"};  // the map's dialog is cancelled
    ImportGenepopDialog d(dialogs);
    d.Open->click();
    EXPECT_FALSE(d.model.isOpen());
    EXPECT_EQ(dialogs.errors, QStringList());
    dialogs.files = {snp + "snp.vcf.gz", Write(dir, "map.tsv", "pop1_1 pop1\n")};
    d.Open->click();
    EXPECT_FALSE(d.model.isOpen());
    EXPECT_EQ(dialogs.errors, QStringList{dir.filePath("map.tsv") + ", line 1: \"pop1_1 pop1\"; expected a sample name, a tab and a population name."});
}

TEST(ImportGenepopDialog, BadFactorsLeaveTheTableAsItWas)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    dialogs.files = {Write(dir, "small.gen", kSmall), Write(dir, "f.csv", "sample,G1,G2\n1,5,5\nnone,1,1\n")};
    ImportGenepopDialog d(dialogs);
    d.Open->click();
    d.Factors->click();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].endsWith("f.csv, line 3: no sample \"none\"; expected a position from 1 to 3, a sample name "
                                           "(the identifier of the sample's last individual) or a label."))
        << dialogs.errors[0].toStdString();
    EXPECT_EQ(d.model.rows()[0].role, ImportGenepopModel::Role::Ignored);
    EXPECT_EQ(Cell(d, 0, ImportGenepopDialog::ColG1), "");
}

// run shows the dialog modally, so the timer's callback runs inside its event loop and finds the
// dialog as the active modal widget. No folder is chosen, so the output goes next to small.gen. A
// cancel must leave the caller's strings as they were.
TEST(ImportGenepopDialog, RunReturnsThePathsOnlyWhenFilesWereWritten)
{
    QTemporaryDir dir;
    const QString small = Write(dir, "small.gen", kSmall);
    for (bool convert : {true, false}) {
        ScriptedDialogs dialogs;
        dialogs.files = {small};
        QString source = "unchanged", mixture = "unchanged";
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<ImportGenepopDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->Open->click();
            if (!convert) {
                d->Cancel->click();
                return;
            }
            SetRole(*d, 0, 1);
            SetRole(*d, 1, 1);
            SetRole(*d, 2, 2);
            for (int r : {0, 1}) {
                Type(*d, r, ImportGenepopDialog::ColG1, "0");
                Type(*d, r, ImportGenepopDialog::ColG2, "0");
            }
            d->Convert->click();
        });
        const bool done = ImportGenepopDialog::run(nullptr, dialogs, source, mixture);
        EXPECT_EQ(done, convert);
        EXPECT_EQ(source, convert ? dir.filePath("small_source.txt") : QString("unchanged"));
        EXPECT_EQ(mixture, convert ? dir.filePath("small_mixture.txt") : QString("unchanged"));
    }
}

// The main window gets the scripted dialogs through its services, and its import button opens the
// same modal dialog. A successful conversion fills the source and mixture paths and proposes the
// prefix as the output name.
TEST(ImportGenepopDialog, MainPageButtonFillsTheDataFiles)
{
    QTemporaryDir dir;
    const QString small = Write(dir, "small.gen", kSmall);
    ScriptedDialogs dialogs;
    TForm1::Services services;
    services.dialogs = &dialogs;
    services.programFolder = dir.path();
    TForm1 window(services);
    dialogs.files = {small};
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<ImportGenepopDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Open->click();
        SetRole(*d, 0, 1);
        SetRole(*d, 1, 1);
        SetRole(*d, 2, 2);
        for (int r : {0, 1}) {
            Type(*d, r, ImportGenepopDialog::ColG1, "1");
            Type(*d, r, ImportGenepopDialog::ColG2, "0");
        }
        d->Convert->click();
    });
    window.Importgenepop->click();
    EXPECT_EQ(window.out_file->text(), "small");  // a prefix of the data's own, proposed
    EXPECT_EQ(window.source->text(), dir.filePath("small_source.txt"));
    EXPECT_EQ(window.mixture->text(), dir.filePath("small_mixture.txt"));
    EXPECT_TRUE(QFile::exists(dir.filePath("small_source.txt")));
    // The sources' names go with the data, where Plot finds them.
    QFile labels(dir.filePath("small_labels.txt"));
    ASSERT_TRUE(labels.open(QIODevice::ReadOnly));
    EXPECT_EQ(labels.readAll(), "a2\nb 1\n");  // the GENEPOP names of the two sources
    // DataLabelsFile maps the source path to the labels file written next to it.
    EXPECT_EQ(DataLabelsFile(window.source->text()), dir.filePath("small_labels.txt"));
}

// Not a check: GENEPOP_SCREENSHOT=file.png saves a picture of the dialog with the cattle example.
TEST(ImportGenepopDialog, Screenshot)
{
    // The test is skipped unless the variable names a target file. Fixed texts replace the file,
    // folder and prefix fields before the dialog is shown and grabbed.
    const QByteArray target = qgetenv("GENEPOP_SCREENSHOT");
    if (target.isEmpty()) GTEST_SKIP() << "set GENEPOP_SCREENSHOT to save a picture";
    ScriptedDialogs dialogs;
    dialogs.files = {kExample + "microbov.gen", kExample + "breeds.csv", kExample + "factors.csv"};
    ImportGenepopDialog d(dialogs);
    d.Open->click();
    d.Labels->click();
    d.Factors->click();
    SetRole(d, 0, 2);
    d.genepopFile->setText(QStringLiteral("/home/user/cattle/microbov.gen"));
    d.folder->setText(QStringLiteral("/home/user/cattle"));
    d.prefix->setText(QStringLiteral("borgou"));
    d.resize(760, 560);
    d.show();
    QApplication::processEvents();
    EXPECT_TRUE(d.grab().save(QString::fromLocal8Bit(target)));
}
