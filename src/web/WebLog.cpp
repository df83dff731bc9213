/*
 * Defines the web code's shared logging category, filterable as kestrino.web.
 */
#include "web/WebLog.h"
Q_LOGGING_CATEGORY(lcWeb, "kestrino.web")
