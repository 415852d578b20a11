/*
 * Implements the Dialogs interface with Qt's standard message boxes and file dialogs, and hands
 * out one shared instance through systemDialogs(). Each method calls straight into QMessageBox or
 * QFileDialog, except saveFile, which builds its own dialog so that it can set a default suffix.
 */
#include "Platform/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

class SystemDialogs : public Dialogs {
public:
    void error(QWidget* parent, const QString& text) override
    {
        QMessageBox::critical(parent, QStringLiteral("Error"), text);
    }
    void message(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::information(parent, title, text);
    }
    bool confirm(QWidget* parent, const QString& text) override
    {
        // Cancel is the default button, so pressing Enter without choosing answers false.
        return QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
            == QMessageBox::Ok;
    }
    QString openFile(QWidget* parent, const QString& caption, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    }
    QStringList openFiles(QWidget* parent, const QString& caption, const QString& filter) override
    {
        return QFileDialog::getOpenFileNames(parent, caption, QString(), filter);
    }
    QString saveFile(QWidget* parent, const QString& caption, const QString& filter,
                     const QString& defaultSuffix) override
    {
        // A dialog object rather than the static call, so that setDefaultSuffix can apply: with
        // the suffix "png", a typed name "plot" is returned as "plot.png".
        QFileDialog dialog(parent, caption, QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultSuffix);
        // A rejected dialog or an empty selection gives an empty string, which callers read as
        // cancelled.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    }
    QString selectFolder(QWidget* parent, const QString& caption, const QString& root) override
    {
        return QFileDialog::getExistingDirectory(parent, caption, root);
    }
};

}  // namespace

Dialogs& systemDialogs()
{
    // Function-local static, created on the first call and shared by every later caller.
    static SystemDialogs dialogs;
    return dialogs;
}
