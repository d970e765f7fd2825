/*
 * Gives the interface's virtual destructor its single out-of-line definition.
 */
#include "pictures/framesource.h"

CFrameSource::~CFrameSource() = default;
