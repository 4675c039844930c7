#pragma once
// Resource ids shared by the resource script and the code.
#define IDS_APP_TITLE 103
#define IDD_ABOUTBOX 103
#define IDM_ABOUT 104
#define IDM_EXIT 105
#define IDI_HELPER 107
#define IDI_SMALL 108
#define IDC_HELPER 109
#define IDR_MANIFEST_TEMPLATE 133
#define IDC_ABOUT_VERSION 1000
#define IDC_STATIC -1
