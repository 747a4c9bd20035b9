# The client's floors and what each may include, lowest first. Checked on every
# build (check_layers.cmake), so an include that runs the wrong way fails it.
#   core      the foundation: common, platform, database, network, theme,
#             generic services and widgets; knows no record and no feature
#   records   the shared records (user, company, trip, expense) and the users interface
#   session   who is signed in, and their rights
#   features  each sees the floors below, itself, and the features it is built on
#   shell     composes the sections the features register; includes no feature
set(KOVALTA_LAYER_core core/)
set(KOVALTA_LAYER_records core/ records/)
set(KOVALTA_LAYER_session core/ records/ session/)
set(KOVALTA_FLOORS_BELOW_FEATURES core/ records/ session/)
set(KOVALTA_LAYER_features_auth ${KOVALTA_FLOORS_BELOW_FEATURES} features/auth/)
set(KOVALTA_LAYER_features_company ${KOVALTA_FLOORS_BELOW_FEATURES} features/company/)
set(KOVALTA_LAYER_features_expenses ${KOVALTA_FLOORS_BELOW_FEATURES} features/expenses/)
set(KOVALTA_LAYER_features_superadmin ${KOVALTA_FLOORS_BELOW_FEATURES} features/superadmin/)
set(KOVALTA_LAYER_features_trips ${KOVALTA_FLOORS_BELOW_FEATURES} features/trips/ features/expenses/)
set(KOVALTA_LAYER_shell ${KOVALTA_FLOORS_BELOW_FEATURES} shell/)
set(KOVALTA_LAYERS
  core records session
  features/auth features/company features/expenses features/superadmin features/trips
  shell)
