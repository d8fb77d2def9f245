/*
 * Holds which keys trigger which board action: built-in defaults, with a stored JSON object laid
 * over them. Every key, whether parsed from text or pressed, goes through normalized, so a lookup
 * is a plain comparison. load reads the setting and fromJson applies it action by action through
 * _assign, which keeps each key on one action at most. Unreadable input is logged and leaves
 * defaults in place, so a bad setting does not leave the board without keys.
 */
#include "screens/board/keys/kds_key_map.h"

#include "core/models/json_readers.h"
#include "platform/preferences_store.h"

#include <boost/json.hpp>

#include <array>
#include <exception>
#include <string_view>
#include <utility>

namespace velta {

Q_LOGGING_CATEGORY(lcBoardKeys, "velta.board.keys")

namespace {

// The name is what the stored JSON uses, so renaming one makes existing settings for that action
// unknown. The defaults are split at commas, so the comma key itself cannot be a default.
struct ActionEntry {
    KdsKeyAction action;
    const char* name;
    const char* defaults; // comma-separated portable key sequences
};

// The overlay lists the actions in this order.
constexpr std::array<ActionEntry, 29> kActions{{
    {KdsKeyAction::card1, "card1", "1"},
    {KdsKeyAction::card2, "card2", "2"},
    {KdsKeyAction::card3, "card3", "3"},
    {KdsKeyAction::card4, "card4", "4"},
    {KdsKeyAction::card5, "card5", "5"},
    {KdsKeyAction::card6, "card6", "6"},
    {KdsKeyAction::card7, "card7", "7"},
    {KdsKeyAction::card8, "card8", "8"},
    {KdsKeyAction::card9, "card9", "9"},
    {KdsKeyAction::cardTens, "cardTens", "0"},
    {KdsKeyAction::left, "left", "Left"},
    {KdsKeyAction::right, "right", "Right"},
    {KdsKeyAction::up, "up", "Up"},
    {KdsKeyAction::down, "down", "Down"},
    {KdsKeyAction::bump, "bump", "Return,Enter,Space"},
    {KdsKeyAction::nextLine, "nextLine", "Tab"},
    {KdsKeyAction::previousLine, "previousLine", "Shift+Tab"},
    {KdsKeyAction::tick, "tick", "T"},
    {KdsKeyAction::undo, "undo", "U"},
    {KdsKeyAction::recall, "recall", "R"},
    {KdsKeyAction::reprint, "reprint", "P"},
    {KdsKeyAction::nextStation, "nextStation", "S"},
    {KdsKeyAction::previousStation, "previousStation", "Shift+S"},
    {KdsKeyAction::pageUp, "pageUp", "PgUp"},
    {KdsKeyAction::pageDown, "pageDown", "PgDown"},
    {KdsKeyAction::top, "top", "Home"},
    {KdsKeyAction::bottom, "bottom", "End"},
    {KdsKeyAction::clear, "clear", "Esc"},
    {KdsKeyAction::help, "help", "F1,?"},
}};

// Covers printable ASCII from space to tilde without the letters. Qt uses the capital's code for a
// letter key, so A to Z is the whole letter range.
bool isSymbolOrDigit(int key) {
    const bool printable = key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde;
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    return printable && !letter;
}

} // namespace

// Creates one binding per table entry. Later changes only replace the keys of these bindings and
// add none.
KdsKeyMap::KdsKeyMap() {
    for (const ActionEntry& entry : kActions) {
        Binding binding{entry.action, {}};
        for (const QString& text : QString::fromLatin1(entry.defaults).split(QLatin1Char(','))) {
            if (const std::optional<QKeyCombination> key = parseKey(text)) {
                binding.keys.append(*key);
            }
        }
        _bindings.append(binding);
    }
}

// Gives a key the same form however it was typed. It drops the keypad flag, so a keypad 1 equals
// the 1 of the top row, while Ctrl, Alt and Meta stay significant: Ctrl+R is not R.
QKeyCombination KdsKeyMap::normalized(int key, Qt::KeyboardModifiers modifiers) {
    modifiers &= ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    // Qt reports Shift+Tab as Key_Backtab, while a setting may spell it "Shift+Tab"; both end up
    // as Tab with Shift.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        modifiers |= Qt::ShiftModifier;
    }
    // Whether a symbol or digit needs Shift depends on the keyboard layout: "?" often arrives with
    // Shift, and digits do on a French layout. Letters keep Shift, which tells S from Shift+S, and
    // so does Space.
    if (isSymbolOrDigit(key) && key != Qt::Key_Space) {
        modifiers &= ~Qt::ShiftModifier;
    }
    return QKeyCombination(modifiers, static_cast<Qt::Key>(key));
}

std::optional<QKeyCombination> KdsKeyMap::parseKey(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // "+" alone and "," alone are keys too; QKeySequence reads them only this way.
    const QKeySequence sequence = trimmed == QStringLiteral("+") || trimmed == QStringLiteral(",")
                                      ? QKeySequence(trimmed.at(0).unicode())
                                      : QKeySequence::fromString(trimmed, QKeySequence::PortableText);
    // A lookup compares a single key press, so a sequence of several strokes such as "Ctrl+K,
    // Ctrl+C" is refused, as is text that names no key.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown || sequence[0].key() == 0) {
        return std::nullopt;
    }
    const QKeyCombination key = sequence[0];
    return normalized(key.key(), key.keyboardModifiers());
}

// Replaces the action's keys and takes them from every other action. Giving tick the key Space
// leaves bump with Return and Enter, and T is then unbound. An action can end up with no keys this
// way.
void KdsKeyMap::_assign(KdsKeyAction action, const QList<QKeyCombination>& keys) {
    for (Binding& binding : _bindings) {
        if (binding.action == action) {
            binding.keys = keys;
            continue;
        }
        for (const QKeyCombination& key : keys) {
            if (binding.keys.removeAll(key) > 0) {
                qCInfo(lcBoardKeys).noquote() << "[KdsKeyMap] Key" << keyText(key) << "moves from"
                                              << actionName(binding.action) << "to" << actionName(action);
            }
        }
    }
}

KdsKeyMap KdsKeyMap::fromJson(const QString& json) {
    // Starts from the defaults, so a setting needs to name only the actions it changes.
    KdsKeyMap map;
    if (json.trimmed().isEmpty()) {
        return map;
    }
    boost::system::error_code error;
    const QByteArray utf8 = json.toUtf8();
    const boost::json::value parsed =
        boost::json::parse(std::string_view(utf8.constData(), utf8.size()), error);
    if (error || !parsed.is_object()) {
        qCWarning(lcBoardKeys).noquote() << "[KdsKeyMap] The stored key map is not a JSON object; the default"
                                         << "keys stay";
        return map;
    }
    // Entries apply in the order they are written, so when two actions claim the same key the
    // later one gets it.
    for (const auto& [name, value] : parsed.as_object()) {
        const QString actionText = json_readers::toQString(std::string_view(name));
        const std::optional<KdsKeyAction> action = actionNamed(actionText);
        if (!action) {
            qCWarning(lcBoardKeys).noquote() << "[KdsKeyMap] Unknown action" << actionText << "ignored";
            continue;
        }
        const boost::json::array* texts = value.if_array();
        QList<QKeyCombination> keys;
        // A value that is not an array, or an empty one, skips the loop and ends in the warning
        // below. An empty array therefore does not unbind an action.
        bool readable = texts != nullptr && !texts->empty();
        for (std::size_t i = 0; readable && i < texts->size(); ++i) {
            const boost::json::string* text = (*texts)[i].if_string();
            const std::optional<QKeyCombination> key =
                text != nullptr ? parseKey(json_readers::toQString(*text)) : std::nullopt;
            if (!key) {
                qCWarning(lcBoardKeys).noquote()
                    << "[KdsKeyMap] Unreadable key" << json_readers::textForm((*texts)[i]) << "for"
                    << actionText << "ignored";
                // Only this key is dropped; the other keys in the array still count.
                continue;
            }
            // Different spellings can normalize to the same key, such as "?" and "Shift+?", and
            // the overlay would list it twice.
            if (!keys.contains(*key)) {
                keys.append(*key);
            }
        }
        if (keys.isEmpty()) {
            qCWarning(lcBoardKeys).noquote()
                << QStringLiteral("[KdsKeyMap] No readable key for %1; its default keys stay")
                       .arg(actionText);
            continue;
        }
        map._assign(*action, keys);
    }
    return map;
}

KdsKeyMap KdsKeyMap::load(PreferencesStore* store) {
    if (store == nullptr) {
        return {};
    }
    std::optional<QVariant> stored;
    try {
        // If this throws, stored stays empty and the defaults are returned, so a failing store
        // does not stop the board from starting.
        stored = store->value(settingKey);
    } catch (const std::exception& error) {
        qCWarning(lcBoardKeys).noquote() << "[KdsKeyMap] The key map setting cannot be read; the default keys"
                                         << "stay:" << error.what();
    }
    return stored ? fromJson(stored->toString()) : KdsKeyMap();
}

// The order of the bindings does not matter here, since no key belongs to two actions. Nothing is
// returned for an unbound key.
std::optional<KdsKeyAction> KdsKeyMap::actionFor(int key, Qt::KeyboardModifiers modifiers) const {
    const QKeyCombination pressed = normalized(key, modifiers);
    for (const Binding& binding : _bindings) {
        if (binding.keys.contains(pressed)) {
            return binding.action;
        }
    }
    return std::nullopt;
}

// The keys come in the order they were configured, which is also the order the overlay shows them
// in.
QList<QKeyCombination> KdsKeyMap::keysFor(KdsKeyAction action) const {
    for (const Binding& binding : _bindings) {
        if (binding.action == action) {
            return binding.keys;
        }
    }
    return {};
}

QString KdsKeyMap::actionName(KdsKeyAction action) {
    for (const ActionEntry& entry : kActions) {
        if (entry.action == action) {
            return QString::fromLatin1(entry.name);
        }
    }
    return {};
}

// The match is exact, including case: "Bump" is not "bump".
std::optional<KdsKeyAction> KdsKeyMap::actionNamed(const QString& name) {
    for (const ActionEntry& entry : kActions) {
        if (name == QLatin1String(entry.name)) {
            return entry.action;
        }
    }
    return std::nullopt;
}

// Uses the platform's own notation, for display and logs. parseKey reads the portable form, so
// this text is not meant to be stored.
QString KdsKeyMap::keyText(QKeyCombination key) {
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace velta
