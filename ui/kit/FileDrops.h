#pragma once

#include <QObject>
#include <QStringList>

namespace quillet::ui {

// Lets a window take local files dropped on it: a drag whose every part is
// a local file is accepted, anything else refused. Installs itself on the
// window it is made for.
class FileDrops : public QObject {
    Q_OBJECT

public:
    explicit FileDrops(QWidget* window);

signals:
    void filesDropped(const QStringList& files);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace quillet::ui
