// The missing-item audit. With TESSARINE_AUDIT=1 in the environment every
// lookup of game content that finds nothing reports one line
// "MISSING <kind> <name>" on the debugger channel (standard error), once per
// kind and name for the whole run. Kinds: image, frame, sound, animation,
// font, text, info. Other findings of the audit use their own first word.
#pragma once

// True while TESSARINE_AUDIT is 1.
bool QorAuditEnabled();
// Reports a lookup that found nothing (null names are ignored).
void QorAuditMissing(const char* sKind, const char* sName);
// Any other finding, once per line: "WORD KIND NAME" (e.g. "OVERFLOW text
// KEY": a drawn text does not fit its box; "OVERLAP bar ...": controls of two
// bar pages are live at once).
void QorAuditReport(const char* sWord, const char* sKind, const char* sName);
// The same for a numbered frame of an image set: "MISSING frame SET N".
void QorAuditMissingFrame(const char* sSetName, int nFrame);
// Forgets what was reported, so that it is reported again (tests).
void QorAuditReset();
