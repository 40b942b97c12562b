// String-table ids of the model subsystem (texts in resources/strings/).
#pragma once
