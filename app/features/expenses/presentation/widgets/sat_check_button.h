#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QProgressBar;
class QPushButton;

namespace kovalta {

// How many of the queued invoices the SAT has answered so far.
struct SatCheckCount {
    int answered = 0;
    int queued = 0;
};

// "Verificar CFDI ante el SAT": starts the check of the trip's invoices and,
// while the server works, says how far it has come.
class SatCheckButton : public QWidget {
    Q_OBJECT
public:
    SatCheckButton(std::function<void()> verify, QWidget* parent = nullptr);

    void setCompact(bool compact);
    // Nothing: no check is running.
    void setProgress(std::optional<SatCheckCount> progress);
    bool isRunning() const { return _progress.has_value(); }

private:
    void _show();

    QPushButton* _button;
    QProgressBar* _bar;
    bool _hasAction = false;
    bool _compact = false;
    std::optional<SatCheckCount> _progress;
};

}  // namespace kovalta
