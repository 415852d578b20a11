/*
 * Dialog that turns a GENEPOP, VCF or BCF genotype file into source and mixture data files through
 * the model member, which holds all the data. The table only mirrors model.rows(). Its role boxes
 * and G1/G2 cells write back through setRole, setG1 and setG2, and fillTable and refreshRow
 * rewrite it from the model. While the code itself writes cells, the filling_ flag keeps those
 * writes from going back into the model. A file must be opened first: until then updateControls
 * keeps loading and converting disabled. run shows the dialog modally and returns the written
 * paths.
 */
#include "Window/ImportGenepopDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "Platform/Dialogs.h"
#include "genepop/Convert.h"
#include "genepop/OutputFiles.h"
#include "genepop/Selection.h"
#include "genepop/Text.h"
#include "vcf/VcfImport.h"

// ---- dialog -------------------------------------------------------------------------

ImportGenepopDialog::ImportGenepopDialog(Dialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("ImportGenepopDialog"));
    setWindowTitle(QStringLiteral("Import GENEPOP"));
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("GENEPOP or VCF file:"), this));
    genepopFile = new QLineEdit(this);
    genepopFile->setObjectName(QStringLiteral("genepopFile"));
    // Only OpenClick fills this, with the absolute path of the file that opened successfully.
    genepopFile->setReadOnly(true);
    fileRow->addWidget(genepopFile, 1);
    Open = new QPushButton(QStringLiteral("Open..."), this);
    Open->setObjectName(QStringLiteral("Open"));
    fileRow->addWidget(Open);
    layout->addLayout(fileRow);

    auto* loadRow = new QHBoxLayout;
    Labels = new QPushButton(QStringLiteral("Load labels..."), this);
    Labels->setObjectName(QStringLiteral("Labels"));
    Labels->setToolTip(QStringLiteral("A CSV with a header line and one row per sample in file order; "
                                      "the label is the column \"label\", or the first column."));
    Factors = new QPushButton(QStringLiteral("Load G1/G2..."), this);
    Factors->setObjectName(QStringLiteral("Factors"));
    Factors->setToolTip(QStringLiteral("A CSV with the columns sample,G1,G2 (population,G1,G2 for a VCF); the samples it names become sources."));
    loadRow->addWidget(Labels);
    loadRow->addWidget(Factors);
    loadRow->addStretch(1);
    layout->addLayout(loadRow);

    // The header order matches the cells array that fillTable builds: number, sample, label,
    // individuals, role, G1, G2.
    samples = new QTableWidget(0, ColumnCount, this);
    samples->setObjectName(QStringLiteral("samples"));
    samples->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Sample"), QStringLiteral("Label"),
                                        QStringLiteral("Individuals"), QStringLiteral("Role"), QStringLiteral("G1"),
                                        QStringLiteral("G2")});
    samples->verticalHeader()->hide();
    samples->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    samples->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(samples, 1);

    Lsummary = new QLabel(this);
    Lsummary->setObjectName(QStringLiteral("Lsummary"));
    layout->addWidget(Lsummary);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Output folder:"), this));
    folder = new QLineEdit(this);
    folder->setObjectName(QStringLiteral("folder"));
    folderRow->addWidget(folder, 1);
    Browsefolder = new QPushButton(QStringLiteral("Browse..."), this);
    Browsefolder->setObjectName(QStringLiteral("Browsefolder"));
    folderRow->addWidget(Browsefolder);
    folderRow->addWidget(new QLabel(QStringLiteral("File prefix:"), this));
    prefix = new QLineEdit(this);
    prefix->setObjectName(QStringLiteral("prefix"));
    folderRow->addWidget(prefix);
    layout->addLayout(folderRow);
    auto* hint = new QLabel(QStringLiteral("Writes prefix_source.txt, prefix_mixture.txt and the allele recoding table prefix_alleles.csv."), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Convert = new QPushButton(QStringLiteral("Convert"), this);
    Convert->setObjectName(QStringLiteral("Convert"));
    Convert->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    buttons->addWidget(Convert);
    buttons->addWidget(Cancel);
    layout->addLayout(buttons);

    connect(Open, &QPushButton::clicked, this, &ImportGenepopDialog::OpenClick);
    connect(Labels, &QPushButton::clicked, this, &ImportGenepopDialog::LabelsClick);
    connect(Factors, &QPushButton::clicked, this, &ImportGenepopDialog::FactorsClick);
    connect(Browsefolder, &QPushButton::clicked, this, &ImportGenepopDialog::BrowsefolderClick);
    connect(Convert, &QPushButton::clicked, this, &ImportGenepopDialog::ConvertClick);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // cellChanged also fires when the code sets an item's text, which is why samplesCellChanged
    // checks filling_.
    connect(samples, &QTableWidget::cellChanged, this, &ImportGenepopDialog::samplesCellChanged);

    resize(720, 520);
    // Nothing is open yet, so this disables Labels, Factors and Convert and shows the opening
    // hint.
    updateControls();
}

// Returns false and leaves source, mixture and genepop untouched when the dialog is cancelled.
// genepop may be null when the caller does not want the input path.
bool ImportGenepopDialog::run(QWidget* parent, Dialogs& dialogs, QString& source, QString& mixture,
                              QString* genepop)
{
    ImportGenepopDialog dialog(dialogs, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The dialog is accepted only after a successful convert, so the model's paths are those of
    // the files just written.
    source = dialog.model.sourcePath();
    mixture = dialog.model.mixturePath();
    if (genepop) *genepop = dialog.genepopFile->text();
    return true;
}

void ImportGenepopDialog::OpenClick()
{
    const QString file = dialogs_.openFile(this, QStringLiteral("Open GENEPOP file"),
                                           QStringLiteral("Genotype files (*.gen *.txt *.vcf *.vcf.gz *.bcf);;"
                                                          "GENEPOP files (*.gen *.txt);;VCF and BCF files (*.vcf *.vcf.gz *.bcf);;"
                                                          "All files (*)"));
    if (file.isEmpty()) return;
    QString error;
    if (vcfimport::IsVcfFile(file.toStdString())) {
        // A VCF names samples, not populations: the map says which sample is in which.
        const QString map = dialogs_.openFile(this, QStringLiteral("Open the population map of %1").arg(QFileInfo(file).fileName()),
                                              QStringLiteral("Population maps, sample<TAB>population (*.tsv *.txt);;All files (*)"));
        // Cancelling the map aborts the whole open, leaving any earlier file and table as they
        // were.
        if (map.isEmpty()) return;
        if (!model.openVcf(file, map, error)) {
            dialogs_.error(this, error);
            return;
        }
    } else if (!model.open(file, error)) {
        dialogs_.error(this, error);
        return;
    }
    // These fields change only after the model opened the file, so a failed open keeps the
    // previous state.
    genepopFile->setText(QFileInfo(file).absoluteFilePath());
    folder->setText(QDir::toNativeSeparators(model.defaultFolder()));
    prefix->setText(model.defaultPrefix());
    fillTable();
}

void ImportGenepopDialog::LabelsClick()
{
    const QString file = dialogs_.openFile(this, QStringLiteral("Open sample labels"),
                                           QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (file.isEmpty()) return;
    QString error;
    if (!model.loadLabels(file, error)) {
        dialogs_.error(this, error);
        return;
    }
    fillTable();
}

void ImportGenepopDialog::FactorsClick()
{
    const QString file = dialogs_.openFile(this, QStringLiteral("Open G1 and G2 of the sources"),
                                           QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (file.isEmpty()) return;
    QString error;
    if (!model.loadFactors(file, error)) {
        dialogs_.error(this, error);
        return;
    }
    fillTable();
}

void ImportGenepopDialog::BrowsefolderClick()
{
    const QString chosen = dialogs_.selectFolder(this, QStringLiteral("Folder for the data files"), folder->text());
    if (!chosen.isEmpty()) folder->setText(QDir::toNativeSeparators(chosen));
}

void ImportGenepopDialog::ConvertClick()
{
    QString error;
    // The folder is shown with native separators, so they are turned back before being handed to
    // the model.
    if (!model.convert(QDir::fromNativeSeparators(folder->text()), prefix->text(), error)) {
        dialogs_.error(this, error);
        return;
    }
    // Warnings do not stop the import: they are shown once, and the dialog is accepted anyway.
    if (!model.warnings().isEmpty())
        dialogs_.message(this, QStringLiteral("Import GENEPOP"), model.warnings().join(QLatin1Char('\n')));
    accept();
}

// row is the table row captured when the role box was created, which is the same index as in
// model.rows().
void ImportGenepopDialog::roleChange(int row, int index)
{
    if (filling_) return;
    model.setRole(row, ImportGenepopModel::Role(index));
    // Another row may have lost the mixture.
    for (int r = 0; r < samples->rowCount(); ++r) refreshRow(r);
    // The summary text may depend on the roles, so it is rebuilt after each change.
    updateControls();
}

// Only G1 and G2 are forwarded. The other columns lose ItemIsEditable, and the role column holds a
// widget rather than an item.
void ImportGenepopDialog::samplesCellChanged(int row, int column)
{
    if (filling_) return;
    const QString text = samples->item(row, column)->text().trimmed();
    if (column == ColG1) model.setG1(row, text);
    else if (column == ColG2) model.setG2(row, text);
}

void ImportGenepopDialog::fillTable()
{
    // Set for the whole rebuild, so setItem and the role boxes' index changes do not reach the
    // model.
    filling_ = true;
    const auto& rows = model.rows();
    samples->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const ImportGenepopModel::Row& row = rows[size_t(r)];
        const QString cells[ColumnCount] = {QString::number(r + 1), row.name, row.label, QString::number(row.individuals),
                                            QString(), row.g1, row.g2};
        for (int c = 0; c < ColumnCount; ++c) {
            if (c == ColRole) continue;
            auto* item = new QTableWidgetItem(cells[c]);
            // G1 and G2 start editable here, and refreshRow then takes editing away from rows that
            // are not sources.
            if (c != ColG1 && c != ColG2) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c == ColNumber || c == ColIndividuals) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            samples->setItem(r, c, item);
        }
        // A role box is created only for a row that does not have one yet. An existing box keeps
        // its connection, which captured the same row index.
        auto* role = qobject_cast<QComboBox*>(samples->cellWidget(r, ColRole));
        if (role == nullptr) {
            role = new QComboBox(samples);
            role->addItems({QStringLiteral("ignored"), QStringLiteral("source"), QStringLiteral("mixture")});
            connect(role, &QComboBox::currentIndexChanged, this, [this, r](int index) { roleChange(r, index); });
            samples->setCellWidget(r, ColRole, role);
        }
    }
    // Run after all rows have items, because refreshRow skips G1/G2 cells whose item is still
    // missing.
    for (int r = 0; r < int(rows.size()); ++r) refreshRow(r);
    samples->resizeColumnsToContents();
    // Room for typing values such as -0.25.
    for (int c : {ColG1, ColG2}) samples->setColumnWidth(c, std::max(samples->columnWidth(c), 64));
    // Set again after resizing to contents, so the sample-name column keeps taking the spare
    // width.
    samples->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    filling_ = false;
    updateControls();
}

// Saves and restores filling_ instead of clearing it. fillTable calls this while already filling,
// and clearing the flag would let its later writes through.
void ImportGenepopDialog::refreshRow(int r)
{
    const ImportGenepopModel::Row& row = model.rows()[size_t(r)];
    const bool wasFilling = filling_;
    filling_ = true;
    // setCurrentIndex emits currentIndexChanged, and the filling_ flag keeps that from calling
    // roleChange again.
    if (auto* role = qobject_cast<QComboBox*>(samples->cellWidget(r, ColRole))) role->setCurrentIndex(int(row.role));
    // G1 and G2 matter for sources only.
    for (int c : {ColG1, ColG2}) {
        QTableWidgetItem* item = samples->item(r, c);
        if (item == nullptr) continue;
        item->setText(c == ColG1 ? row.g1 : row.g2);
        // Without ItemIsEnabled the cell greys out and cannot be edited. Its text still shows the
        // model's value.
        const Qt::ItemFlags flags = row.role == ImportGenepopModel::Role::Source
                                        ? (item->flags() | Qt::ItemIsEditable | Qt::ItemIsEnabled)
                                        : (item->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsEnabled));
        item->setFlags(flags);
    }
    filling_ = wasFilling;
}

void ImportGenepopDialog::updateControls()
{
    const bool open = model.isOpen();
    // Factors and Convert need only an open file. Labels stays off for a VCF, whose rows are named
    // by the map.
    Labels->setEnabled(open && !model.isVcf());  // a VCF's rows are named by the map already
    Factors->setEnabled(open);
    Convert->setEnabled(open);
    Lsummary->setText(open ? model.summary() : QStringLiteral("Open a GENEPOP file, or a VCF or BCF file with its population map, to list its samples."));
}
