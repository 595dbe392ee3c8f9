#include "foundation/progress.h"

CProgress::~CProgress() = default;

void CProgress::SetText(const QString&) {}

void CProgress::SetPercent(int) {}

bool CProgress::IsCancelled() { return false; }
