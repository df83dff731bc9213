/*
 * Defines the logging category under which the feed code's messages are filed.
 */
#include "feed/FeedLog.h"

Q_LOGGING_CATEGORY(lcFeed, "kestrino.feed")
