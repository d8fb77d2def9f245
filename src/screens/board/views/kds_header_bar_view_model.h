#pragma once

// What the board's header bar shows: brand and link state, the ticket badge, the control buttons with
// their labels, icons, activity colours and tooltips, the phone cluster and its overflow menu, the live
// clock and the seven station pills. The board hands its values in on every rebuild; the bar's size
// classes are a pure function of its width and the window height (`layoutFor`). The clock has its own
// notification so that the once-a-second tick re-evaluates one text only.

#include "core/models/kitchen_order.h"
#include "mesh_client/satellite_connection_state.h"
#include "screens/board/views/kds_chrome_scroll_edges.h"

#include <QColor>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velta {

struct KdsHeaderBarInputs {
    QString storeName;
    SatelliteConnectionState connectionState = SatelliteConnectionState::disconnected;
    int activeTicketCount = 0;
    QDateTime now;
    KitchenStation selectedStation = KitchenStation::all;
    QMap<KitchenStation, int> stationCounts; // a missing station counts 0
    bool soundEnabled = true;
    bool lightMode = false;
    bool hasCompletedTickets = false;
    bool undoInFlight = false;
    int outOfStockCount = 0;
    int readyCount = 0;
    int completedTicketCount = 0; // shown on the recall button; hasCompletedTickets follows it when > 0
};

// The bar's size class for a width and a window height, with every measure that follows from it.
struct KdsHeaderBarLayout {
    enum class WidthClass { phone, medium, wide };

    WidthClass widthClass = WidthClass::wide;
    bool isShort = false;     // window lower than 500
    bool narrowPhone = false; // phone class below 400: the small clock
    qreal topRowHeight = 60;
    qreal controlHeight = 48;
    qreal stationRowHeight = 60;
    qreal pillHeight = 52;
    bool compactPills = false;
    qreal sidePadding = 12;
    qreal brandGap = 10;       // between the brand group and the cluster
    qreal brandMaxWidth = -1;  // none when negative
    qreal buttonFontSize = 13; // labels of the full cluster
    qreal buttonInset = 12;    // space on each side of a button's content
    qreal clockFontSize = 20;
    qreal stationRowVerticalPadding = 4;

    QVariantMap toVariantMap() const;
};

class KdsHeaderBarViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the board screen")

    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(QColor dotColor READ dotColor NOTIFY changed)
    Q_PROPERTY(bool dotGlow READ connected NOTIFY changed)
    Q_PROPERTY(QString brandText READ brandText NOTIFY changed)
    Q_PROPERTY(QString compactBrandText READ compactBrandText NOTIFY changed)
    Q_PROPERTY(QString ticketCountText READ ticketCountText NOTIFY changed)
    Q_PROPERTY(QColor ticketBadgeFill READ ticketBadgeFill NOTIFY changed)
    Q_PROPERTY(QColor ticketBadgeInk READ ticketBadgeInk NOTIFY changed)
    Q_PROPERTY(QColor topRowColor READ topRowColor NOTIFY changed)
    Q_PROPERTY(QColor stationRowColor READ stationRowColor NOTIFY changed)

    // Labelled buttons of the full cluster: maps {key, icon, label, tooltip, active, fill, border, ink,
    // tabular, visible, enabled, dashed}. Undo and recall keep their slots, disabled while there is
    // nothing to undo or recall, so that no button slides under a finger; a disabled one is hollow
    // with a dashed outline (`dashed`) and the palette's disabled ink.
    Q_PROPERTY(QVariantMap stockButton READ stockButton NOTIFY changed)
    Q_PROPERTY(QVariantMap soundButton READ soundButton NOTIFY changed)
    Q_PROPERTY(QVariantMap themeButton READ themeButton NOTIFY changed)
    Q_PROPERTY(QVariantMap recallButton READ recallButton NOTIFY changed)
    Q_PROPERTY(QVariantMap undoButton READ undoButton NOTIFY changed)
    Q_PROPERTY(QVariantMap networkButton READ networkButton NOTIFY changed)
    Q_PROPERTY(QVariantMap statsButton READ statsButton NOTIFY changed)

    // Icon buttons of the phone cluster: maps {key, icon, tooltip, active, fill, border, ink, badgeCount,
    // badgeText, badgeFill, badgeInk}.
    Q_PROPERTY(QVariantMap compactStockButton READ compactStockButton NOTIFY changed)
    Q_PROPERTY(QVariantMap compactRecallButton READ compactRecallButton NOTIFY changed)
    Q_PROPERTY(QString overflowTooltip READ overflowTooltip NOTIFY changed)
    // Entries of the phone overflow menu in order: maps {action ("sound", "theme", "undoLast",
    // "stats", "network"), key, label, icon, iconColor, ink, enabled, dashed}. Undo keeps its entry, disabled
    // while there is nothing to undo, so that the entries below it never move.
    Q_PROPERTY(QVariantList overflowEntries READ overflowEntries NOTIFY changed)

    // Station pills in tab order: maps {code, key, label, icon, count, countText, selected, fill, ink,
    // border, borderWidth, badgeFill, badgeInk}.
    Q_PROPERTY(QVariantList stationPills READ stationPills NOTIFY changed)

    Q_PROPERTY(QString clockText READ clockText NOTIFY clockChanged)
    // How old the board's data is while the register cannot be reached ("Données de 12:31:05"); empty
    // while the link is up.
    Q_PROPERTY(QString dataAgeText READ dataAgeText NOTIFY dataAgeChanged)

public:
    explicit KdsHeaderBarViewModel(QObject* parent = nullptr);

    void setInputs(const KdsHeaderBarInputs& inputs);
    // A clock tick: the live clock alone.
    void setNow(const QDateTime& now);
    const KdsHeaderBarInputs& inputs() const { return _inputs; }

    static KdsHeaderBarLayout layout(qreal width, qreal windowHeight);
    // QML form of `layout`.
    Q_INVOKABLE QVariantMap layoutFor(qreal width, qreal windowHeight) const;

    // The labelled buttons' actions in the order they give up their place in a narrow bar: the ones
    // a cook reaches for in service stay in the row longest.
    static QStringList buttonPriority();
    // How many buttons, taken in that order, fit in `available` pixels: `widths` are theirs in the
    // same order, `spacing` goes between two, and when any is left out the overflow button
    // (`overflowWidth`) must fit too.
    static int fittingButtonCount(qreal available, const QList<qreal>& widths, qreal spacing,
                                  qreal overflowWidth);
    // Whether the action's button is in the row when the first `inlineCount` of the priority are.
    static bool isInline(const QString& action, int inlineCount);
    // QML forms.
    Q_INVOKABLE QStringList buttonOrder() const { return buttonPriority(); }
    Q_INVOKABLE int fittingButtons(qreal available, const QVariantList& widths, qreal spacing,
                                   qreal overflowWidth) const;
    Q_INVOKABLE bool inlineButton(const QString& action, int inlineCount) const {
        return isInline(action, inlineCount);
    }
    // The overflow menu of a bar showing `inlineCount` buttons: every other one, in the row's order.
    Q_INVOKABLE QVariantList overflowEntriesFor(int inlineCount) const;

    // The station row when its pills do not fit (KdsScrollEdges): which side hides pills, and where
    // a tap on that side's edge turns the row; `pills` is a list of [start, end] arrays.
    Q_INVOKABLE QVariantMap scrollEdges(qreal contentX, qreal viewWidth, qreal contentWidth) const {
        return KdsScrollEdges::edges(contentX, viewWidth, contentWidth);
    }
    Q_INVOKABLE qreal pageTarget(qreal contentX, qreal viewWidth, qreal contentWidth, qreal edgeWidth,
                                 bool towardLeft, const QVariantList& pills) const {
        return KdsScrollEdges::pageTarget(contentX, viewWidth, contentWidth, edgeWidth, towardLeft,
                                          KdsScrollEdges::spansOf(pills));
    }

    bool connected() const { return _inputs.connectionState == SatelliteConnectionState::connected; }
    QColor dotColor() const;
    QString brandText() const;
    QString compactBrandText() const;
    QString ticketCountText() const { return QString::number(_inputs.activeTicketCount); }
    QColor ticketBadgeFill() const;
    QColor ticketBadgeInk() const;
    QColor topRowColor() const;
    QColor stationRowColor() const;

    QVariantMap stockButton() const { return _stockButton; }
    QVariantMap soundButton() const { return _soundButton; }
    QVariantMap themeButton() const { return _themeButton; }
    QVariantMap recallButton() const { return _recallButton; }
    QVariantMap undoButton() const { return _undoButton; }
    QVariantMap networkButton() const { return _networkButton; }
    QVariantMap statsButton() const { return _statsButton; }
    QVariantMap compactStockButton() const { return _compactStockButton; }
    QVariantMap compactRecallButton() const { return _compactRecallButton; }
    static QString overflowTooltip();
    QVariantList overflowEntries() const { return _overflowEntries; }
    QVariantList stationPills() const { return _stationPills; }
    QString clockText() const { return _clockText; }
    QString dataAgeText() const { return _dataAgeText; }
    void setDataAgeText(const QString& text);

signals:
    void changed();
    void clockChanged();
    void dataAgeChanged();

private:
    void _rebuild();

    KdsHeaderBarInputs _inputs;
    bool _hasInputs = false;
    QVariantMap _stockButton;
    QVariantMap _soundButton;
    QVariantMap _themeButton;
    QVariantMap _recallButton;
    QVariantMap _undoButton;
    QVariantMap _networkButton;
    QVariantMap _statsButton;
    QVariantMap _compactStockButton;
    QVariantMap _compactRecallButton;
    QVariantList _overflowEntries;
    QVariantMap _entryByAction; // every button's menu entry, by action
    QVariantList _stationPills;
    QString _clockText;
    QString _dataAgeText;
};

} // namespace velta
