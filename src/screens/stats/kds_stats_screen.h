#pragma once

// The speed-of-service screen: today's or the last seven days' figures for one station or all, the
// slowest tickets of the day, tickets per quarter hour with the median time drawn over them, and the
// CSV export of the period. Every text and every chart coordinate is decided here; the QML lays out.

#include "stats/service_figures.h"
#include "stats/service_record.h"

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velta {

class AppFolders;
class ServiceHistoryWriter;
class ServiceRecorder;

class KdsStatsScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the application root")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantList periodTabs READ periodTabs NOTIFY changed)
    Q_PROPERTY(QVariantList stationTabs READ stationTabs NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QVariantList figureCards READ figureCards NOTIFY changed)
    Q_PROPERTY(QString slowestTitle READ slowestTitle NOTIFY changed)
    Q_PROPERTY(QVariantList slowest READ slowest NOTIFY changed)
    Q_PROPERTY(QString chartTitle READ chartTitle NOTIFY changed)
    Q_PROPERTY(QString chartLegendBars READ chartLegendBars NOTIFY changed)
    Q_PROPERTY(QString chartLegendLine READ chartLegendLine NOTIFY changed)
    Q_PROPERTY(QVariantList chartBars READ chartBars NOTIFY changed)
    Q_PROPERTY(QVariantList chartAxis READ chartAxis NOTIFY changed)
    Q_PROPERTY(QString chartScaleText READ chartScaleText NOTIFY changed)
    Q_PROPERTY(QString exportLabel READ exportLabel NOTIFY changed)
    Q_PROPERTY(QString exportMessage READ exportMessage NOTIFY changed)
    Q_PROPERTY(bool exportFailed READ exportFailed NOTIFY changed)
    Q_PROPERTY(QString closeLabel READ closeLabel NOTIFY changed)

public:
    using Clock = std::function<QDateTime()>;
    enum class Period { today, lastSevenDays };

    KdsStatsScreen(ServiceHistoryWriter* writer, ServiceRecorder* recorder,
                   std::shared_ptr<AppFolders> folders, Clock clock, QObject* parent = nullptr);

    QString title() const { return tr("Statistiques de service"); }
    QVariantList periodTabs() const;
    QVariantList stationTabs() const;
    bool loading() const { return _loading; }
    QString statusText() const;
    QVariantList figureCards() const;
    QString slowestTitle() const { return tr("Les 5 plus lents aujourd'hui"); }
    QVariantList slowest() const;
    QString chartTitle() const;
    QString chartLegendBars() const { return tr("Tickets par 15 min"); }
    QString chartLegendLine() const { return tr("Médiane vu → prêt"); }
    // Each bar: left and width as fractions of the chart, height as a fraction, the count as text.
    QVariantList chartBars() const;
    // Hour marks under the chart: text and position (fraction).
    QVariantList chartAxis() const;
    QString chartScaleText() const;
    QString exportLabel() const { return tr("Exporter CSV"); }
    QString exportMessage() const { return _exportMessage; }
    bool exportFailed() const { return _exportFailed; }
    QString closeLabel() const { return tr("Retour au tableau"); }

    // The median line in item coordinates of a chart of this size, as runs of points: a quarter hour
    // without a ready ticket breaks the line rather than joining across the quiet hours.
    Q_INVOKABLE QVariantList medianLine(qreal width, qreal height) const;

    // Reads the history again (after writing what the recorder holds).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void selectPeriod(int index);
    Q_INVOKABLE void selectStation(const QString& code);
    Q_INVOKABLE void exportCsv();
    Q_INVOKABLE void close();

    Period period() const { return _period; }
    QString station() const { return _station; }
    const ServiceFigures& figures() const { return _figures; }
    // Replaces the rows (tests, screenshots) as if they had been read.
    void setRows(ServiceRecords rows);

signals:
    void changed();
    void closeRequested();

private:
    void _recompute();
    QDateTime _startOfToday() const;
    QDateTime _periodStart() const;

    ServiceHistoryWriter* _writer = nullptr;
    ServiceRecorder* _recorder = nullptr;
    std::shared_ptr<AppFolders> _folders;
    Clock _clock;
    Period _period = Period::today;
    QString _station = QStringLiteral("all");
    ServiceRecords _rows;
    ServiceFigures _figures;
    bool _loading = false;
    bool _readFailed = false;
    int _request = 0;
    QString _exportMessage;
    bool _exportFailed = false;
};

} // namespace velta
