#include "app/kds_preferences_controller.h"
