#include "platform/preferences_store.h"
