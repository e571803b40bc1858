/*
 * Creates the one notifier on first use and never deletes it.
 */
#include "core/Notifier.h"

Notifier *Notifier::instance()
{
    static Notifier *s = new Notifier;
    return s;
}
