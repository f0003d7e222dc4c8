#include "configuredialog.h"

#include "helpviewer.h"
#include "mainwindow.h"
#include "panelayout.h"
#include "panewindow.h"
#include "windowregistry.h"

#include "datastore/library.h"
#include "datastore/windowsettings.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

namespace larkspan::browser {

namespace {

const QString HelpAnchor = QStringLiteral("UseSetPosition");
const QString Left = QStringLiteral("left");
const QString Right = QStringLiteral("right");

// A side narrower than this has no usable width: the pane keeps its own.
constexpr qint32 NarrowPaneTwips = 500;

struct PaneControls
{
    Pane pane;
    const char16_t *frame;
    const char16_t *caption;
    const char16_t *options;
    const char16_t *column;   // its side in the settings row
};

// In the order the settings row reads them.
constexpr PaneControls Controls[] = {
    {Pane::Contents, u"frmContent", u"Content", u"optnContent", u"fContentPos"},
    {Pane::Index, u"frmIndex", u"Index", u"optnIndex", u"fIndexPos"},
    {Pane::Search, u"frmSearch", u"Search", u"optnSearch", u"fSearchPos"},
    {Pane::Bookmark, u"frmBkmk", u"Bookmark", u"optnBookmark", u"fBookmarkPos"},
};

QString str(const char16_t *s)
{
    return QString::fromUtf16(s);
}

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

ConfigureDialog::ConfigureDialog(datastore::Library &lib, MainWindow &main, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_lib(lib)
    , m_main(main)
{
    setObjectName(ConfigureWindowName);
    setWindowTitle(QStringLiteral("Configuration"));

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("SSTab1"));
    auto *position = new QWidget;
    position->setObjectName(QStringLiteral("tabPosition"));
    tabs->addTab(position, QStringLiteral("Position"));
    auto *grid = new QGridLayout(position);
    grid->setSpacing(12);
    int cell = 0;
    for (const PaneControls &c : Controls) {
        auto *frame = new QGroupBox(str(c.caption), position);
        frame->setObjectName(str(c.frame));
        auto *group = new QButtonGroup(this);
        group->setObjectName(str(c.options));
        auto *row = new QHBoxLayout(frame);
        for (int index : {0, 1}) {
            auto *option = new QRadioButton(index == 0 ? QStringLiteral("Left") : QStringLiteral("Right"), frame);
            option->setObjectName(str(c.options) + u'_' + QString::number(index));
            group->addButton(option, index);
            row->addWidget(option);
        }
        row->addStretch(1);
        m_options[static_cast<int>(c.pane) - 1] = group;
        grid->addWidget(frame, cell / 2, cell % 2);
        ++cell;
    }
    grid->setRowStretch(2, 1);

    auto *ok = button(QStringLiteral("cmdOK"), QStringLiteral("&OK"), this);
    auto *cancel = button(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), this);
    auto *help = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    ok->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, [this] {
        applyPositions();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { showHelp(m_lib, HelpAnchor); });
    // Closing unloads the window; the next opening reads the sides afresh.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    installHelpKey(*this, lib, HelpAnchor);

    loadPositions();
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
}

QButtonGroup *ConfigureDialog::options(Pane pane) const
{
    return m_options[static_cast<int>(pane) - 1];
}

void ConfigureDialog::loadPositions()
{
    BrowserState &state = m_main.state();
    const auto row = datastore::openPanePositions(m_lib);
    const bool haveRow = row && !row->isEmpty();
    for (const PaneControls &c : Controls) {
        const QString column = str(c.column);
        QString side;
        if (haveRow && !row->isNull(0, column)) {
            side = row->text(0, column);
            state.side(c.pane) = side;
        } else {
            // Never saved (a first run): the pane sits on the side it was
            // given, and the options show that side rather than nothing,
            // so that OK leaves it there.
            side = state.side(c.pane);
            if (layout::sideOf(side) == layout::Side::None)
                continue;
        }
        const int index = side.compare(Left, Qt::CaseInsensitive) == 0 ? 0 : 1;
        options(c.pane)->button(index)->setChecked(true);
    }
}

void ConfigureDialog::applyPositions()
{
    BrowserState &state = m_main.state();
    // All sides change first: a pane that moves away frees its side for a
    // pane that moves in.
    std::vector<Pane> moved;
    for (const Pane pane : {Pane::Contents, Pane::Search, Pane::Index, Pane::Bookmark}) {
        const QString side = options(pane)->button(0)->isChecked() ? Left : Right;
        if (state.side(pane).compare(side, Qt::CaseInsensitive) == 0)
            continue;
        state.side(pane) = side;
        moved.push_back(pane);
    }
    for (const Pane pane : moved) {
        if (!state.shown(pane))
            continue;   // docked on its new side when it is next shown
        const QString &side = state.side(pane);
        PaneWindow *window = m_main.paneWindow(pane);
        const int dpi = m_main.logicalDpiX();
        qint32 &width = side == Left ? state.leftChildWidth : state.rightChildWidth;
        if (width < NarrowPaneTwips)
            width = layout::toTwips(window->width(), dpi);
        if (side == Left)
            m_main.dockLeftPane(*window);
        else
            m_main.dockRightPane(*window);
        // The pane that moved in takes its side over, as showing it would.
        m_main.keepAloneOnItsSide(pane);
    }
    m_main.layOutPanes();
    // The sides are stored in settings row 1; a library that has none yet
    // gets it now, or the sides chosen here would be lost at closing.
    if (!datastore::windowSizeRowExists(m_lib))
        datastore::saveWindowSize(m_lib, m_main.windowSettings());
    auto sideOf = [this](Pane pane) { return options(pane)->button(0)->isChecked() ? Left : Right; };
    datastore::savePanePositions(m_lib, sideOf(Pane::Contents), sideOf(Pane::Search), sideOf(Pane::Index),
                                 sideOf(Pane::Bookmark));
}

void registerConfigureDialog(MainWindow &main, datastore::Library &lib)
{
    WindowRegistry &registry = main.registry();
    registry.registerWindow(ConfigureWindowName, [&main, &lib] { return new ConfigureDialog(lib, main, &main); });
    QObject::connect(&main, &QObject::destroyed,
                     [&registry] { registry.registerWindow(ConfigureWindowName, {}); });
}

} // namespace larkspan::browser
