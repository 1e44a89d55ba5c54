// The accounts tests share one application object (see support/application_environment.h).
#include "support/application_environment.h"
