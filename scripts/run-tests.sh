#!/usr/bin/env bash
# Runs every test: starts a private MariaDB server for the database tests, runs ctest and
# stops the server again, also when tests fail.
set -uo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)

# The tests' locales: a regeneration of the machine's locales since the last install
# (an upgrade of the locales package) may have dropped them.
bash "$root/scripts/install-deps.sh" --locales || { echo "run-tests: the tests' locales could not be made" >&2; exit 1; }

server_env=""
galera_dir=""
cups_dir=""
# Set before any server starts, so that each one started is stopped however the run ends
# (failed tests, or a later server that did not start).
stop_servers() {
  [[ -z "$cups_dir" ]] || "$root/scripts/cups-private.sh" stop "$cups_dir"
  [[ -z "$galera_dir" ]] || "$root/scripts/galera-private.sh" stop "$galera_dir"
  [[ -z "$server_env" ]] || "$root/scripts/mariadb-private.sh" stop
}
trap stop_servers EXIT

if [[ -x "$root/scripts/mariadb-private.sh" ]]; then
  server_env=$("$root/scripts/mariadb-private.sh" start) || { echo "run-tests: private MariaDB did not start" >&2; exit 1; }
  eval "$server_env"
fi

# A private three-node Galera cluster for the cluster tests; without one they are skipped
# and say why (galera-private.sh names what is missing, e.g. the package galera-4).
if [[ -x "$root/scripts/galera-private.sh" ]]; then
  if galera_env=$("$root/scripts/galera-private.sh" start); then
    eval "$galera_env"
    galera_dir=$QUILLMAR_TEST_GALERA_DIR
  else
    echo "run-tests: no private Galera cluster; the cluster tests are skipped" >&2
  fi
fi

# A private CUPS server with PDF queues for the printing tests. Without one the CUPS
# printing tests are skipped and the whole-job test prints its sheets through "Print to
# File (PDF)"; the summary at the end says so.
cups_note=""
if [[ -x "$root/scripts/cups-private.sh" ]]; then
  if cups_env=$("$root/scripts/cups-private.sh" start); then
    eval "$cups_env"
    cups_dir=$QUILLMAR_TEST_CUPS_DIR
    [[ -n "${QUILLMAR_TEST_CUPS_QUEUE:-}" ]] ||
      cups_note="run-tests: no cups-pdf queue (see above); the CUPS printing tests were skipped"
  else
    cups_note="run-tests: no private CUPS server (see above); the CUPS printing tests were skipped and the whole-job sheets went through \"Print to File (PDF)\""
  fi
  [[ -z "$cups_note" ]] || echo "$cups_note" >&2
fi

cd "$build" || exit 1
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600
status=$?

# The windows and dialogs once more on a real X display (Xvfb), with their pictures kept in
# screenshots/ for a person to look at.
if [[ -x tests/app/test_app ]]; then
  screens="$PWD/screenshots"
  rm -rf "$screens"
  export QUILLMAR_SCREENSHOT_DIR="$screens"
  xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/app/test_app \
    --gtest_filter='*Screenshot*:SplashWnd*:BusyApp.*' --gtest_brief=1 || status=1
  if [[ -x tests/controls/test_controls ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/controls/test_controls \
      --gtest_filter='*Screenshot*:TitleTip.*:Cases/TitleTip*:UpDownEdit.*:CellSizeCtl.*:FlatTabCtrl.*:GridDemo.*:OwnerCellCtl.*:Splitter.*:SplitterWindowTest.*:MenuListTest.*:SliderTest.*:SwatchTest.*:ButtonList*:TextImageCtrlTest.Screenshot' \
      --gtest_brief=1 || status=1
  fi
  if [[ -x tests/document/core/test_document_core ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/document/core/test_document_core \
      --gtest_filter='*TheFileDialogShowsTheCheckBoxes*' --gtest_brief=1 || status=1
  fi
  if [[ -x tests/document/ui/test_document_ui ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/document/ui/test_document_ui \
      --gtest_filter='ChoiceDialogTest.Screenshot:OfferSetupTest.Screenshot:DialogTexts.*:SqlDialogTexts.*:MergeJobFileDialog.*:AspectRatiosDialog.*:LUTsDialog.*:SelectFieldDialog.*:GraphicDialog.*:FolderOnlineDialog.*:FolderSelect.*:FromImagesSetup.*:CustomerDialog.*:BulkDialogs.*:DetailsTagsDialog.*:FieldsSheet.*:ExportSetupDialog.*:EditImage*:*/EditImage*:ColorManagementDialog.Screenshot:FileDialogsScreenshot.*:PackagesDialog.Screenshot:OrderCodeDialog.Screenshot:*OrderSetDialogs.Screenshot*' \
      --gtest_brief=1 || status=1
  fi
  if [[ -x tests/render/test_render ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/render/test_render \
      --gtest_filter='*Screenshot*' --gtest_brief=1 || status=1
  fi
  if [[ -x tests/modes/images/test_modes_images ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/modes/images/test_modes_images \
      --gtest_filter='*Screenshot*' --gtest_brief=1 || status=1
  fi
  if [[ -x tests/modes/details/test_modes_details ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/modes/details/test_modes_details \
      --gtest_filter='*Screenshot*' --gtest_brief=1 || status=1
  fi
  if [[ -x tests/modes/match/test_modes_match ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/modes/match/test_modes_match \
      --gtest_filter='*Screenshot*' --gtest_brief=1 || status=1
  fi
  if [[ -x tests/modes/groupnames/test_modes_groupnames ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/modes/groupnames/test_modes_groupnames \
      --gtest_filter='*Screenshot*' --gtest_brief=1 || status=1
  fi
  if [[ -x tests/modes/poses/test_modes_poses ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/modes/poses/test_modes_poses \
      --gtest_filter='*Screenshot*:PosesDialogs.*' --gtest_brief=1 || status=1
  fi
  if [[ -x tests/modes/orders/test_modes_orders ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/modes/orders/test_modes_orders \
      --gtest_filter='*Screenshot*' --gtest_brief=1 || status=1
  fi
  if [[ -x tests/modes/designer/test_modes_designer ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/modes/designer/test_modes_designer \
      --gtest_filter='*Screenshot*:DesignDialogs.*:SettingsTest.TheGridPage*:InsertTest.EveryKind*' --gtest_brief=1 || status=1
  fi
  if [[ -x tests/modes/preorders/test_modes_preorders ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/modes/preorders/test_modes_preorders \
      --gtest_filter='*Screenshot*' --gtest_brief=1 || status=1
  fi
  if [[ -x tests/import/test_import ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/import/test_import \
      --gtest_filter='*Screenshot*' --gtest_brief=1 || status=1
  fi
  if [[ -x tests/export/test_export ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/export/test_export \
      --gtest_filter='*Screenshot*' --gtest_brief=1 || status=1
  fi
  if [[ -x tests/portal/test_portal ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/portal/test_portal \
      --gtest_filter='UploadDialogTest.OpensOnThePortalsListsAndShowsTheJobsOffer' --gtest_brief=1 || status=1
  fi
  if [[ -x tests/reports/test_reports ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb tests/reports/test_reports \
      --gtest_filter='*Screenshot*:*Pdf*:*TheCommandsPrint*:*APagePerFolder*:*NamesReports.TheLinkCommand*:*NamesReports.TheCheckCommand*:*SubjectReports.Comments*:*SubjectReports.Unphotographed*:*GroupCount*' \
      --gtest_brief=1 || status=1
  fi
  echo "run-tests: screenshots in $screens: $(ls "$screens" 2>/dev/null | tr '\n' ' ')"
fi
[[ -z "$cups_note" ]] || echo "$cups_note"
exit $status
