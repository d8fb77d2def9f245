#pragma once

// Which key does what on the board. A bump bar is a small keypad that sends plain key presses, so the
// map is from key combinations to board actions; each restaurant can remap it through a stored setting
// (JSON: action name -> list of key sequences, e.g. {"bump": ["Return", "Space", "F9"]}).

#include <QKeyCombination>
#include <QKeySequence>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velta {

class PreferencesStore;

Q_DECLARE_LOGGING_CATEGORY(lcBoardKeys)

enum class KdsKeyAction {
    card1,
    card2,
    card3,
    card4,
    card5,
    card6,
    card7,
    card8,
    card9,
    cardTens, // the next number key selects card 10 + that number
    left,
    right,
    up,
    down,
    bump,
    nextLine,
    previousLine,
    tick,
    undo,
    recall,
    reprint,
    nextStation,
    previousStation,
    pageUp,
    pageDown,
    top,
    bottom,
    clear,
    help,
};

class KdsKeyMap {
public:
    static inline const QString settingKey = QStringLiteral("velta_kds_key_map");

    struct Binding {
        KdsKeyAction action;
        QList<QKeyCombination> keys;
    };

    // The default map: a 10-key bump bar and a PC keyboard both send these.
    KdsKeyMap();

    // The defaults with the stored map over them. Unknown actions and unreadable keys are logged and
    // ignored (that action keeps its default); text that is not a JSON object keeps every default.
    static KdsKeyMap fromJson(const QString& json);
    // Reads the setting; no store or no value gives the defaults.
    static KdsKeyMap load(PreferencesStore* store);

    // The action of a key press, if any. Shift+Tab arrives as Backtab, keypad keys carry the keypad
    // modifier and symbols like "?" or the digits of an AZERTY keyboard need Shift: all of them match
    // the plain key written in the map.
    std::optional<KdsKeyAction> actionFor(int key, Qt::KeyboardModifiers modifiers) const;
    QList<QKeyCombination> keysFor(KdsKeyAction action) const;
    // Every action in the order the key overlay lists them.
    const QList<Binding>& bindings() const { return _bindings; }

    // The stored name of an action ("bump", "nextLine", "card1"…), and back.
    static QString actionName(KdsKeyAction action);
    static std::optional<KdsKeyAction> actionNamed(const QString& name);
    // A key as the cook reads it ("Entrée", "Maj+Tab", "F9").
    static QString keyText(QKeyCombination key);
    // One key sequence of the map; none when unreadable or made of more than one key press.
    static std::optional<QKeyCombination> parseKey(const QString& text);
    // A key press reduced to what the map holds (see `actionFor`).
    static QKeyCombination normalized(int key, Qt::KeyboardModifiers modifiers);

private:
    // Gives `keys` to `action` and takes them from any other action that had them.
    void _assign(KdsKeyAction action, const QList<QKeyCombination>& keys);

    QList<Binding> _bindings;
};

} // namespace velta
