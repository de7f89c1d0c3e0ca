#include "mentor/postgame/postgame_record.h"
