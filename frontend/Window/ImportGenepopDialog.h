// "Import GENEPOP...": turns the samples of a GENEPOP file into the engine's source and
// mixture data files. ImportGenepopModel holds the logic without widgets; the dialog only
// wires its controls to it.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "Core/ImportGenepopModel.h"

class Dialogs;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class ImportGenepopDialog : public QDialog {
    Q_OBJECT
public:
    ImportGenepopDialog(Dialogs& dialogs, QWidget* parent = nullptr);

    // Shows the dialog; true when the files were written, with their paths in source and
    // mixture (left untouched otherwise) and, when asked for, the GENEPOP file's path.
    static bool run(QWidget* parent, Dialogs& dialogs, QString& source, QString& mixture,
                    QString* genepop = nullptr);

    ImportGenepopModel model;

    enum Column { ColNumber, ColName, ColLabel, ColIndividuals, ColRole, ColG1, ColG2, ColumnCount };

    QLineEdit* genepopFile;
    QPushButton* Open;
    QPushButton* Labels;
    QPushButton* Factors;
    QTableWidget* samples;
    QLabel* Lsummary;
    QLineEdit* folder;
    QPushButton* Browsefolder;
    QLineEdit* prefix;
    QPushButton* Convert;
    QPushButton* Cancel;

public slots:
    void OpenClick();
    void LabelsClick();
    void FactorsClick();
    void BrowsefolderClick();
    void ConvertClick();
    void roleChange(int row, int index);
    void samplesCellChanged(int row, int column);

private:
    void fillTable();
    void refreshRow(int row);
    void updateControls();

    Dialogs& dialogs_;
    bool filling_ = false;
};
