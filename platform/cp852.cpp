// Code page 852 is a table in its header.
#include "platform/cp852.h"
