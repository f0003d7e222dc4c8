/*
 * Builds the fixed-size About dialog: three centred labels stacked in a vertical layout, with the
 * product name in a doubled, bold font.
 */
#include "aboutwindow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace larkspan::browser {

// CustomizeWindowHint limits the title bar to the hints listed here, so the dialog has a title and
// a close button only.
AboutWindow::AboutWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fAbout"));
    setWindowTitle(QStringLiteral("About Larkspan"));
    auto *product = new QLabel(QStringLiteral("Larkspan"), this);
    product->setObjectName(QStringLiteral("lblAbout"));
    QFont big = product->font();
    big.setPointSizeF(big.pointSizeF() * 2.0);
    big.setBold(true);
    product->setFont(big);
    product->setAlignment(Qt::AlignCenter);
    auto *purpose = new QLabel(QStringLiteral("A library for source-code snippets"), this);
    purpose->setObjectName(QStringLiteral("lblPurpose"));
    purpose->setAlignment(Qt::AlignCenter);
    auto *version = new QLabel(QStringLiteral("Version 0.1"), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(product);
    layout->addWidget(purpose);
    layout->addWidget(version);
    // The size is fixed at the layout's size hint, grown to at least 360 by 180, so the dialog
    // cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(360, 180)));
}

} // namespace larkspan::browser
