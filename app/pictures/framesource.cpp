#include "framesource.h"

CFrameSource::~CFrameSource() = default;
