#pragma once

// What one ticket card shows, decided in C++ so that QML only lays it out. The board builds the inputs
// on every rebuild (once a second and on every client change) and hands them to `update`, which works
// out every text, colour and key of the card and notifies only what really changed:
//   changed()          header, frame, callouts, metadata chips, bump button
//   sectionsChanged()  the course sections and their lines
//   timerChanged()     the waiting time alone (every second)
// so that a clock tick re-evaluates one text per card, not the whole card.

#include "core/models/kitchen_order.h"
#include "rules/kds_ticket_changes.h"
#include "rules/kds_urgency_level.h"
#include "rules/kds_urgency_thresholds.h"
#include "ui/kds_surface_palette.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velta {

// A card draws at most this many lines; the rest of a huge ticket is one "+N lignes" row. The ticket
// keeps every line in the store; only its card is bounded, so that one ticket cannot cost the board its
// memory or its frame rate.
inline constexpr int kKdsCardLineLimit = 30;

// A note naming an allergen is one red warning box while it is short enough to read at a glance; a
// longer one stays a note with only its allergen and exclusion words picked out, so that a paragraph
// does not turn into a wall of red in which the word that matters is lost.
inline constexpr int kKdsAllergenBannerMaxChars = 80;

// The header's word row at the 720 px text size: the word's line and the gap under it.
inline constexpr qreal kHeaderCalloutRowHeight = 30;

struct KdsTicketCardInputs {
    KitchenOrder order; // already projected onto the station: its status is the station's status
    QDateTime now;
    int warningMinutes = kKdsDefaultWarningMinutes;
    int urgentMinutes = kKdsDefaultUrgentMinutes;
    bool isLight = false;
    bool busy = false;            // a bump, recall or reprint of this ticket is in flight
    QSet<QString> busyItemKeys;   // orderId + ":" + itemId of the lines whose toggle is in flight
    bool highlighted = false;     // newly arrived (less than 6 s ago)
    bool showStationTags = false; // "all" selected and the shown lines span several stations
    bool showPaidBadge = false;   // the store shows the paid badge on the kitchen display
    KitchenStation selectedStation = KitchenStation::all;
    bool animationsAllowed = true; // MotionSettings::animationsAllowed(); false stops the void pulse
    // What changed since the station first saw the ticket, while the cook has not acknowledged it:
    // one mark per line of `order.items` (empty when nothing changed), the lines gone since (already
    // the station's), and when the last change came (none: no change to show).
    QList<KdsLineMark> lineMarks;
    QList<KitchenOrderItem> removedLines;
    std::optional<QDateTime> changedAt;
    bool pendingWrite = false; // a write of this ticket waits in the outbox to be sent
};

// The bump button's look and effect.
struct KdsBumpActionSpec {
    QString label;
    KitchenStatus targetStatus = KitchenStatus::ready;
    QColor color;
    QString icon; // Material Icons ligature name

    friend bool operator==(const KdsBumpActionSpec&, const KdsBumpActionSpec&) = default;
};

class KdsTicketCardViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the board screen")

    // Identity and control keys.
    Q_PROPERTY(QString orderId READ orderId NOTIFY changed)
    Q_PROPERTY(QString cardKey READ cardKey NOTIFY changed)
    Q_PROPERTY(QString headerKey READ headerKey NOTIFY changed)
    Q_PROPERTY(QString timerKey READ timerKey NOTIFY changed)
    Q_PROPERTY(QString reprintKey READ reprintKey NOTIFY changed)
    Q_PROPERTY(QString bumpKey READ bumpKey NOTIFY changed)
    Q_PROPERTY(QString noteAllergenKey READ noteAllergenKey NOTIFY changed)

    // Frame.
    Q_PROPERTY(int urgencyLevel READ urgencyLevel NOTIFY changed) // KdsUrgencyLevel as int
    Q_PROPERTY(bool isVoidNotice READ isVoidNotice NOTIFY changed)
    Q_PROPERTY(bool isHeld READ isHeld NOTIFY changed)
    Q_PROPERTY(bool isReady READ isReady NOTIFY changed)
    Q_PROPERTY(bool highlighted READ highlighted NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool pendingWrite READ pendingWrite NOTIFY changed)
    Q_PROPERTY(QString pendingWriteText READ pendingWriteText NOTIFY changed)
    Q_PROPERTY(bool hasShadow READ hasShadow NOTIFY changed)
    Q_PROPERTY(QColor shadowColor READ shadowColor CONSTANT)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY changed)
    Q_PROPERTY(qreal borderWidth READ borderWidth NOTIFY changed)

    // Header.
    Q_PROPERTY(QColor headerColor READ headerColor NOTIFY changed)
    // The ink on the header fill: title, callout word and icon.
    Q_PROPERTY(QColor headerInk READ titleColor NOTIFY changed)
    // A ticket ready at the pass: its header and timer tell how long it waits there, not how late its
    // cooking is.
    Q_PROPERTY(bool waitsAtPass READ isReady NOTIFY changed)
    Q_PROPERTY(bool hasHeaderCallout READ hasHeaderCallout NOTIFY changed)
    Q_PROPERTY(QString headerCalloutText READ headerCalloutText NOTIFY changed)
    Q_PROPERTY(QString headerCalloutIcon READ headerCalloutIcon NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QColor titleColor READ titleColor NOTIFY changed)
    Q_PROPERTY(QColor timerChipColor READ timerChipColor NOTIFY changed)
    // Past the urgent threshold the chip turns light with the late colour as ink: a second sign beside
    // the header's colour.
    Q_PROPERTY(QColor timerInk READ timerInk NOTIFY changed)
    Q_PROPERTY(bool timerInverted READ timerInverted NOTIFY changed)
    Q_PROPERTY(QString timerText READ timerText NOTIFY timerChanged)
    // Void notices: hazard stripes over a base that pulses between the two colours.
    Q_PROPERTY(bool hasStripes READ isVoidNotice NOTIFY changed)
    Q_PROPERTY(QColor stripeColor READ stripeColor NOTIFY changed)
    Q_PROPERTY(QColor stripeBaseColor READ stripeBaseColor NOTIFY changed)
    Q_PROPERTY(QColor stripePulseColor READ stripePulseColor NOTIFY changed)
    Q_PROPERTY(bool voidPulseRunning READ voidPulseRunning NOTIFY changed)
    // The "MODIFIÉ" mark of a changed ticket; one tap on it acknowledges the change. The pulse runs a
    // few beats each time changeStamp changes (a new change), never with reduced motion.
    Q_PROPERTY(bool hasChangeMark READ hasChangeMark NOTIFY changed)
    Q_PROPERTY(QString changeMarkText READ changeMarkText NOTIFY changed)
    Q_PROPERTY(QString changeMarkKey READ changeMarkKey NOTIFY changed)
    Q_PROPERTY(bool changePulseAllowed READ changePulseAllowed NOTIFY changed)
    // Differs for each new change (its time to the millisecond): the pulse replays on it.
    Q_PROPERTY(QString changeStamp READ changeStamp NOTIFY changed)
    Q_PROPERTY(QColor changeMarkFill READ changeMarkFill CONSTANT)
    Q_PROPERTY(QColor changeMarkInk READ changeMarkInk CONSTANT)

    // Metadata strip: list of maps {kind ("plain", "paid"), key, icon, text, color,
    // emphasized, tabular, fill, border}.
    Q_PROPERTY(QVariantList metadataChips READ metadataChips NOTIFY changed)

    // Callouts.
    Q_PROPERTY(bool hasVoidReason READ hasVoidReason NOTIFY changed)
    Q_PROPERTY(QString voidReasonText READ voidReasonText NOTIFY changed)
    Q_PROPERTY(QColor voidCalloutFill READ voidCalloutFill NOTIFY changed)
    Q_PROPERTY(QColor voidCalloutBorder READ voidCalloutBorder NOTIFY changed)
    Q_PROPERTY(QColor voidCalloutInk READ voidCalloutInk NOTIFY changed)
    Q_PROPERTY(bool hasNote READ hasNote NOTIFY changed)
    Q_PROPERTY(bool noteIsAllergen READ noteIsAllergen NOTIFY changed)
    Q_PROPERTY(QString noteText READ noteText NOTIFY changed)
    Q_PROPERTY(QColor noteFill READ noteFill NOTIFY changed)
    Q_PROPERTY(QColor noteBorder READ noteBorder NOTIFY changed)
    Q_PROPERTY(QColor noteInk READ noteInk NOTIFY changed)
    // The short allergen note is one red box; otherwise the note is drawn from noteRuns, its words in
    // order as maps {text, kind ("plain", "allergen", "exclusion")}, only the matching ones picked out.
    Q_PROPERTY(bool noteAsBanner READ noteAsBanner NOTIFY changed)
    Q_PROPERTY(QVariantList noteRuns READ noteRuns NOTIFY changed)
    Q_PROPERTY(QString allergenCaption READ allergenCaption NOTIFY changed)

    // Body: the text shown when there is no line, else empty.
    Q_PROPERTY(QString bodyEmptyText READ bodyEmptyText NOTIFY changed)
    Q_PROPERTY(bool rowsTappable READ rowsTappable NOTIFY changed)
    // Course sections in service order: list of maps {course, title, barColor, lines}; each line a map
    // {itemId, rowKey, checkKey, noteAllergenKey, label, labelColor, ticked, busy, quantityText,
    // quantityFill, quantityInk, stationTag, modifiers, noteText, noteIsAllergen, noteAsBanner,
    // noteRuns, noteColor, noteBannerFill, ruleAbove, tappable, removed, changeText, changeFill,
    // changeInk, changeKey, quantityChanged, noteChanged}; each modifier a map {text, key, allergen,
    // exclusion, icon, fill, border, ink, borderWidth, changed, struck}. A removed line is drawn struck
    // through and never toggles.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    // "+N lignes" when the card leaves N lines out (beyond kKdsCardLineLimit), else empty.
    Q_PROPERTY(QString hiddenLinesText READ hiddenLinesText NOTIFY sectionsChanged)

    // Bottom bar.
    Q_PROPERTY(QString reprintTooltip READ reprintTooltip NOTIFY changed)
    Q_PROPERTY(QString bumpLabel READ bumpLabel NOTIFY changed)
    Q_PROPERTY(QString bumpIcon READ bumpIcon NOTIFY changed)
    Q_PROPERTY(QColor bumpColor READ bumpColor NOTIFY changed) // at 60 % while busy
    Q_PROPERTY(QString bumpTargetStatus READ bumpTargetStatusName NOTIFY changed)

public:
    explicit KdsTicketCardViewModel(QObject* parent = nullptr);

    // True when more than the time changed (what the card shows may have changed size).
    bool update(const KdsTicketCardInputs& inputs);
    // A clock tick: the waiting time, and the urgency with what follows from it; nothing else is
    // looked at.
    void setNow(const QDateTime& now);

    // The bump action for a ticket as projected onto the station (first rule that holds): void notice
    // ACQUITTER -> served; held LANCER SUITE -> preparing; ready SERVI -> served; else PRÊT AU PASSE ->
    // ready.
    static KdsBumpActionSpec _resolveBumpAction(const KitchenOrder& projectedOrder);
    // The same with the button's fill from the card's palette (the one-argument form: the dark one).
    static KdsBumpActionSpec _resolveBumpAction(const KitchenOrder& projectedOrder,
                                                const KdsSurfacePalette& palette);
    // How much taller the header is for its word row ("RETARD", "PRÊT AU PASSE", …) at the 720 px
    // text size, for a card estimated before it is drawn; 0 when the header has no word.
    static qreal headerCalloutRowHeight(const KdsTicketCardInputs& inputs);
    // The status the bump button sends for the ticket shown now.
    KitchenStatus bumpTargetStatus() const { return _bump.targetStatus; }
    const KdsBumpActionSpec& bumpAction() const { return _bump; }
    const KitchenOrder& order() const { return _inputs.order; }

    QString orderId() const { return _inputs.order.id; }
    QString cardKey() const;
    QString headerKey() const;
    QString timerKey() const;
    QString reprintKey() const;
    QString bumpKey() const;
    QString noteAllergenKey() const;

    int urgencyLevel() const { return static_cast<int>(_level); }
    KdsUrgencyLevel level() const { return _level; }
    bool isVoidNotice() const { return _inputs.order.isVoidNotice; }
    bool isHeld() const { return _level == KdsUrgencyLevel::held; }
    bool isReady() const;
    bool highlighted() const { return _inputs.highlighted; }
    bool busy() const { return _inputs.busy; }
    bool pendingWrite() const { return _inputs.pendingWrite; }
    static QString pendingWriteText();
    bool hasShadow() const { return _inputs.isLight; }
    static QColor shadowColor();
    QColor borderColor() const { return _borderColor; }
    qreal borderWidth() const { return _borderWidth; }

    QColor headerColor() const { return _headerColor; }
    bool hasHeaderCallout() const { return !_headerCalloutText.isEmpty(); }
    QString headerCalloutText() const { return _headerCalloutText; }
    QString headerCalloutIcon() const { return _headerCalloutIcon; }
    QString title() const { return _title; }
    QColor titleColor() const { return _titleColor; }
    QColor timerChipColor() const { return _timerChipColor; }
    QColor timerInk() const { return _timerInk; }
    bool timerInverted() const { return _timerInverted; }
    QString timerText() const { return _timerText; }
    QColor stripeColor() const;
    QColor stripeBaseColor() const;
    QColor stripePulseColor() const;
    bool voidPulseRunning() const { return isVoidNotice() && _inputs.animationsAllowed; }
    bool hasChangeMark() const { return _inputs.changedAt.has_value(); }
    QString changeMarkText() const;
    QString changeMarkKey() const;
    bool changePulseAllowed() const { return hasChangeMark() && _inputs.animationsAllowed; }
    QString changeStamp() const {
        return _inputs.changedAt ? _inputs.changedAt->toString(Qt::ISODateWithMs) : QString();
    }
    static QColor changeMarkFill();
    static QColor changeMarkInk();

    QVariantList metadataChips() const { return _metadataChips; }

    bool hasVoidReason() const { return !_voidReasonText.isEmpty(); }
    QString voidReasonText() const { return _voidReasonText; }
    QColor voidCalloutFill() const;
    QColor voidCalloutBorder() const;
    QColor voidCalloutInk() const;
    bool hasNote() const { return !_noteText.isEmpty(); }
    bool noteIsAllergen() const { return _noteIsAllergen; }
    QString noteText() const { return _noteText; }
    QColor noteFill() const;
    QColor noteBorder() const;
    QColor noteInk() const;
    bool noteAsBanner() const { return _noteAsBanner; }
    QVariantList noteRuns() const { return _noteRuns; }
    static QString allergenCaption();

    QString bodyEmptyText() const { return _bodyEmptyText; }
    bool rowsTappable() const { return !isVoidNotice(); }
    QVariantList sections() const { return _sections; }
    QString hiddenLinesText() const { return _hiddenLinesText; }

    QString reprintTooltip() const;
    QString bumpLabel() const { return _bump.label; }
    QString bumpIcon() const { return _bump.icon; }
    QColor bumpColor() const;
    QString bumpTargetStatusName() const;

signals:
    void changed();
    void sectionsChanged();
    void timerChanged();

private:
    void _retranslate();
    void _computeFrame();
    QVariantList _changedGroupValues() const;
    void _computeContent();
    void _computeSections();
    // When the waiting time counts from: the creation, or for a ticket ready at the pass the moment it
    // became ready.
    QDateTime _timerStart() const;
    void _followReadySince();
    QString _elapsedText() const;

    KdsTicketCardInputs _inputs;
    bool _hasInputs = false;

    KdsUrgencyLevel _level = KdsUrgencyLevel::normal;
    QColor _borderColor;
    qreal _borderWidth = 1.2;
    QColor _headerColor;
    QString _headerCalloutText;
    QString _headerCalloutIcon;
    QString _title;
    QColor _titleColor;
    QColor _timerChipColor;
    QColor _timerInk;
    bool _timerInverted = false;
    // The first clock reading that saw the ticket ready, for a ticket whose lines carry no ready time.
    std::optional<QDateTime> _seenReadyAt;
    QString _timerText;
    QVariantList _metadataChips;
    QString _voidReasonText;
    QString _noteText;
    bool _noteIsAllergen = false;
    bool _noteAsBanner = false;
    QVariantList _noteRuns;
    QString _bodyEmptyText;
    QVariantList _sections;
    QString _hiddenLinesText;
    KdsBumpActionSpec _bump;
};

} // namespace velta
