#pragma once

#include <QDialog>

namespace larkspan::browser {

// `fAbout`: the About window, labels only. Shown modeless it is the
// start-up splash; Help > About shows it modal.
class AboutWindow final : public QDialog
{
    Q_OBJECT

public:
    explicit AboutWindow(QWidget *parent = nullptr);
};

} // namespace larkspan::browser
