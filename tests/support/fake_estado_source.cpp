#include "fake_estado_source.h"
