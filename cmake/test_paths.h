// The folders and files the tests find at run time: the program folder, each
// library's test data and the fixtures and plug-ins the build makes for them.
//
// Their absolute paths are compiled into one small file the build generates for
// each test program (crv_test_paths in cmake/crv_library.cmake); every other test
// object sees only these names, so it is the same wherever the tree is cloned and
// the compiler cache serves a clone in any folder. A test that uses a path its
// program was not given fails to link.
#pragma once

namespace crv_test_paths {
extern const char crv_program_dir[];
extern const char crv_test_data_dir[];
extern const char crv_desktop_fixture[];
extern const char crv_desktop_fixture_dir[];
extern const char crv_mail_fixtures[];
extern const char crv_fake_caller_id_dir[];
extern const char crv_fake_addin[];
extern const char crv_test_wizard[];
extern const char crv_broken_wizard[];
}  // namespace crv_test_paths

#define CRV_PROGRAM_DIR ::crv_test_paths::crv_program_dir
#define CRV_TEST_DATA_DIR ::crv_test_paths::crv_test_data_dir
#define CRV_DESKTOP_FIXTURE ::crv_test_paths::crv_desktop_fixture
#define CRV_DESKTOP_FIXTURE_DIR ::crv_test_paths::crv_desktop_fixture_dir
#define CRV_MAIL_FIXTURES ::crv_test_paths::crv_mail_fixtures
#define CRV_FAKE_CALLER_ID_DIR ::crv_test_paths::crv_fake_caller_id_dir
#define CRV_FAKE_ADDIN ::crv_test_paths::crv_fake_addin
#define CRV_TEST_WIZARD ::crv_test_paths::crv_test_wizard
#define CRV_BROKEN_WIZARD ::crv_test_paths::crv_broken_wizard
