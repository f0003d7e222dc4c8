#pragma once

#include "browserstate.h"

#include <QDialog>

class QButtonGroup;

namespace larkspan::datastore {
class Library;
}

namespace larkspan::browser {

class MainWindow;

inline const QString ConfigureWindowName = QStringLiteral("fConfigure");

// `fConfigure`: the side, left or right, of each navigation pane. It opens
// on the sides stored in the settings row; OK moves the shown panes whose
// side changed at once, fits the page between them and stores all four
// sides; Cancel changes nothing. Closing it unloads it, so every opening
// reads the sides afresh.
class ConfigureDialog final : public QDialog
{
    Q_OBJECT

public:
    ConfigureDialog(datastore::Library &lib, MainWindow &main, QWidget *parent = nullptr);

    // The pane's options: button 0 is Left, 1 is Right.
    QButtonGroup *options(Pane pane) const;

    // OK's work: the new sides into the panes and the settings row.
    void applyPositions();

private:
    void loadPositions();

    datastore::Library &m_lib;
    MainWindow &m_main;
    QButtonGroup *m_options[4] = {};
};

// Registers `fConfigure` with the main window's registry.
void registerConfigureDialog(MainWindow &main, datastore::Library &lib);

} // namespace larkspan::browser
