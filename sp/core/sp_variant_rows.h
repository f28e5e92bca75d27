// Which dispatch rows have their processor variants: 1 puts name_v1 and
// name_v2 in columns 1 and 2, 0 leaves the baseline there. A row is switched
// on in the same change that adds both of its variant implementations.
#ifndef SP_CORE_SP_VARIANT_ROWS_H
#define SP_CORE_SP_VARIANT_ROWS_H

#define SP_ROW_VARIANTS_0 1
#define SP_ROW_VARIANTS_1 1
#define SP_ROW_VARIANTS_2 1
#define SP_ROW_VARIANTS_3 1
#define SP_ROW_VARIANTS_4 1
#define SP_ROW_VARIANTS_5 1
#define SP_ROW_VARIANTS_6 1
#define SP_ROW_VARIANTS_7 1
#define SP_ROW_VARIANTS_8 1
#define SP_ROW_VARIANTS_9 1
#define SP_ROW_VARIANTS_10 1
#define SP_ROW_VARIANTS_11 1
#define SP_ROW_VARIANTS_12 1
#define SP_ROW_VARIANTS_13 1
#define SP_ROW_VARIANTS_14 1
#define SP_ROW_VARIANTS_15 1
#define SP_ROW_VARIANTS_16 1
#define SP_ROW_VARIANTS_17 1
#define SP_ROW_VARIANTS_18 1
#define SP_ROW_VARIANTS_19 1
#define SP_ROW_VARIANTS_20 1
#define SP_ROW_VARIANTS_21 1
#define SP_ROW_VARIANTS_22 1
#define SP_ROW_VARIANTS_23 1
#define SP_ROW_VARIANTS_24 1
#define SP_ROW_VARIANTS_25 1
#define SP_ROW_VARIANTS_26 1
#define SP_ROW_VARIANTS_27 1
#define SP_ROW_VARIANTS_28 1
#define SP_ROW_VARIANTS_29 1
#define SP_ROW_VARIANTS_30 1
#define SP_ROW_VARIANTS_31 1
#define SP_ROW_VARIANTS_32 1
#define SP_ROW_VARIANTS_33 1
#define SP_ROW_VARIANTS_34 1
#define SP_ROW_VARIANTS_35 1
#define SP_ROW_VARIANTS_36 1
#define SP_ROW_VARIANTS_37 1
#define SP_ROW_VARIANTS_38 1
#define SP_ROW_VARIANTS_39 1
#define SP_ROW_VARIANTS_40 1
#define SP_ROW_VARIANTS_41 1
#define SP_ROW_VARIANTS_42 1
#define SP_ROW_VARIANTS_43 1
#define SP_ROW_VARIANTS_44 1
#define SP_ROW_VARIANTS_45 1
#define SP_ROW_VARIANTS_46 1
#define SP_ROW_VARIANTS_47 1
#define SP_ROW_VARIANTS_48 1
#define SP_ROW_VARIANTS_49 1
#define SP_ROW_VARIANTS_50 1

#endif  // SP_CORE_SP_VARIANT_ROWS_H
