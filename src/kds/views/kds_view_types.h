#pragma once

// QML registrations of the board's views (ticket card, header bar, all-day bar, hazard stripes), in
// the module of the given URI ("Velta" 1.0 in the application). The QML components themselves load
// from qrc:/velta/kds/views/qml/.
namespace velta {

void registerKdsViewTypes(const char* uri);

} // namespace velta
