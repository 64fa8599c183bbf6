/* engine.h - the calls of the engine library, as the binding modules use them.
 *
 * Argument forms shared by every call:
 *   - numbers go by address: integers as 32-bit signed (int), reals as single
 *     precision (float) unless a declaration says double; the engine may write
 *     through any of them;
 *   - a text is the address of a blank-padded buffer followed by a zero byte; its
 *     length follows all other arguments, as a value, one per text, in the order
 *     of the texts (cGetDateref and cShearStr are the two exceptions, see there);
 *   - arrays go by the address of their first element, column-major.
 *
 * Calls that only some feature levels use are declared only at those levels, so
 * a module can never reference a call its level does not offer.
 */
#ifndef PYQUL_ENGINE_H
#define PYQUL_ENGINE_H

/* Calling convention of every engine call; set PYQUL_ENGINE_CALL (for example to
 * __stdcall) when building against an engine library that uses another one. */
#ifndef PYQUL_ENGINE_CALL
#define PYQUL_ENGINE_CALL
#endif

/* Linkage of the declarations: imported by the binding modules, exported by the
 * stand-in engine library when it is built. */
#ifndef PYQUL_ENGINE_API
#if defined(_WIN32) && defined(PYQUL_BUILDING_ENGINE)
#define PYQUL_ENGINE_API __declspec(dllexport)
#elif defined(_WIN32)
#define PYQUL_ENGINE_API __declspec(dllimport)
#elif defined(PYQUL_BUILDING_ENGINE)
#define PYQUL_ENGINE_API __attribute__((visibility("default")))
#else
#define PYQUL_ENGINE_API
#endif
#endif

#ifndef PYQUL_FEATURE_LEVEL
#define PYQUL_FEATURE_LEVEL 2025
#endif

#define PYQUL_ENGINE_FN(ret, name) PYQUL_ENGINE_API ret PYQUL_ENGINE_CALL name

#ifdef __cplusplus
extern "C" {
#endif

/* Engine lifecycle. */
PYQUL_ENGINE_FN(int, VBOpenVortelo)(void);
PYQUL_ENGINE_FN(int, VBOpenVorteloFld)(char *folder, int len_folder);
#if PYQUL_FEATURE_LEVEL >= 2022
PYQUL_ENGINE_FN(int, VersionVortelo)(void);
#endif
PYQUL_ENGINE_FN(int, VBCloseVortelo)(void);
PYQUL_ENGINE_FN(int, SetBatchMode)(int *batch);
PYQUL_ENGINE_FN(int, cChangeWorkFolder)(char *folder, signed char *exists, int len_folder);

/* Commands and keywords. */
PYQUL_ENGINE_FN(int, CmdAddForExec)(char *scmd, int len_scmd);
PYQUL_ENGINE_FN(int, CmdGen)(int *mprinc, int *mmodul, int *word, char *scmd, int *extmode, int len_scmd);
PYQUL_ENGINE_FN(int, cVtoKeyword)(int *dict, int *ln, char *sout, int len_sout);
PYQUL_ENGINE_FN(int, cVtoModuleKW)(int *mprinc, int *mmodul, int *ln, char *sout, int len_sout);
PYQUL_ENGINE_FN(int, GetAttr)(int *isym, char *sout, int len_sout);
#if PYQUL_FEATURE_LEVEL >= 2023
PYQUL_ENGINE_FN(int, GetAttrLongName)(int *isym, int *ln, char *sout, int len_sout);
#endif
PYQUL_ENGINE_FN(short, GetIndexAttr)(char *attr, int len_attr);
PYQUL_ENGINE_FN(int, CmdCommit)(int *flg);
PYQUL_ENGINE_FN(int, CmdExec)(char *scmd, int len_scmd);
PYQUL_ENGINE_FN(int, ReadExecCmdFile)(char *filename, char *args, int len_filename, int len_args);

/* System variables, units, reference date and saving.
 * cGetDateref takes its buffer length by address, before the buffer. */
PYQUL_ENGINE_FN(int, sGetSysVar)(char *varname, char *sval, int *len_val, int len_varname, int len_sval);
PYQUL_ENGINE_FN(int, GetUnitName)(char *attr, char *att_name, int *len_name, int len_attr, int len_att_name);
PYQUL_ENGINE_FN(float, GetUnitCoef)(char *attr, int len_attr);
PYQUL_ENGINE_FN(int, cGetDateref)(int *len_sdate, char *sdate);
PYQUL_ENGINE_FN(int, fSaveFile)(char *sfile, char *sversion, int len_sfile, int len_sversion);

/* Element counts, identifiers and attributes. */
PYQUL_ENGINE_FN(int, GetNbObjects)(int *typelt);
PYQUL_ENGINE_FN(int, GetElementIndex)(int *typelt, char *sid, int *num, int len_sid);
PYQUL_ENGINE_FN(float, NodeValbyID)(char *sid, char *sattr, int len_sid, int len_sattr);
PYQUL_ENGINE_FN(float, LinkValbyID)(char *sid, char *sattr, int len_sid, int len_sattr);
PYQUL_ENGINE_FN(float, MeanValbyID)(char *sid, char *sattr, int len_sid, int len_sattr);
PYQUL_ENGINE_FN(float, TankValbyID)(char *sid, char *sattr, int len_sid, int len_sattr);
PYQUL_ENGINE_FN(int, GetNodeAttr)(int *num, short *index, float *val);
PYQUL_ENGINE_FN(int, GetLinkAttr)(int *num, short *index, float *val);
PYQUL_ENGINE_FN(float, GetTankAttr)(int *num, short *index, float *val);
PYQUL_ENGINE_FN(int, GetIdElem)(int *typelt, int *num, char *sid, int len_sid);
PYQUL_ENGINE_FN(int, StrAttrbyID)(int *typelt, char *sid, char *sattr, char *str, int len_sid, int len_sattr, int len_str);
PYQUL_ENGINE_FN(int, StrAttrbyNum)(int *typelt, int *num, char *sattr, char *str, int len_sattr, int len_str);
PYQUL_ENGINE_FN(int, cGetLinkNodes)(int *iarc, int *ni, int *nf);

/* Attribute vectors and attribute edits. */
PYQUL_ENGINE_FN(int, cGetAll)(int *typelt, char *attr, int *nbval, float *vect, int len_attr);
PYQUL_ENGINE_FN(int, cGetAllMinMax)(int *typelt, char *attr, int *nbval, float *tmin, float *vmin, float *tmax,
                                    float *vmax, float *vmoy, int len_attr);
PYQUL_ENGINE_FN(int, SetBranchAttr)(int *num, short *index, float *val);
PYQUL_ENGINE_FN(int, SetNodeAttr)(int *num, short *index, float *val);

/* Selections and link geometry. */
PYQUL_ENGINE_FN(int, SelectLen)(char *sname, int *nbelt, int *typelt, int len_sname);
PYQUL_ENGINE_FN(int, Selection)(int *nbelt, int *selbuf);
PYQUL_ENGINE_FN(int, NodePosbyID)(char *sid, double *x, double *y, float *z, float *dz, int len_sid);
PYQUL_ENGINE_FN(short, GetNbCoudes)(int *num);
PYQUL_ENGINE_FN(int, LinkXYZV)(char *sid, char *attr, int *nbval, double *xb, double *yb, float *zb, float *vb,
                               int len_sid, int len_attr);
PYQUL_ENGINE_FN(int, LinkXYZDV)(char *sid, char *attr, int *nbval, double *xb, double *yb, float *zb, float *vb,
                                int len_sid, int len_attr);
PYQUL_ENGINE_FN(int, LinkBBox)(char *sid, double *xmin, double *xmax, double *ymin, double *ymax, int len_sid);
PYQUL_ENGINE_FN(int, GetSymmetricNodeID)(char *sid, char *sids, int len_sid, int len_sids);
PYQUL_ENGINE_FN(int, GetDistLink)(char *sid, double *xp, double *yp, double *d, double *s1, double *s2, int *flag,
                                  int len_sid);

/* Simulation run and result time series. */
PYQUL_ENGINE_FN(int, SolveH)(void);
PYQUL_ENGINE_FN(int, GetNbValProfilResultat)(void);
PYQUL_ENGINE_FN(int, GetDateMinMax)(float *tmin, float *tmax);
PYQUL_ENGINE_FN(int, GetWQTSInfo)(int *typelt, float *tmax);
PYQUL_ENGINE_FN(int, TSValbyId)(int *typelt, char *sid, char *sattr, int *nbval, float *vec_tim, float *vec_val,
                                float *fixed_interval, int len_sid, int len_sattr);
PYQUL_ENGINE_FN(int, NbMesbyId)(int *typelt, char *sid, char *sattr, int len_sid, int len_sattr);
PYQUL_ENGINE_FN(int, TSMesbyId)(int *typelt, char *sid, char *sattr, int *nbval, float *vec_tim, float *vec_val,
                                float *fixed_interval, int len_sid, int len_sattr);
PYQUL_ENGINE_FN(int, GetNbTimeSteps)(void);

/* Demand and device time series. */
PYQUL_ENGINE_FN(int, NBTSDemand)(char *scode, int *nbval, int len_scode);
PYQUL_ENGINE_FN(int, TSDemand)(char *scode, int *nbval, float *vec_tim, float *vec_val, int *mode, int len_scode);
#if PYQUL_FEATURE_LEVEL >= 2021
PYQUL_ENGINE_FN(int, NBTSDemandCZ)(char *scode, char *szone, int *nbval, int len_scode, int len_szone);
PYQUL_ENGINE_FN(int, TSDemandCZ)(char *scode, char *szone, int *nbval, float *vec_tim, float *vec_val, int *mode,
                                 int len_scode, int len_szone);
#endif
PYQUL_ENGINE_FN(int, NBTSDevice)(char *sid, char *sattr, int *nbval, int len_sid, int len_sattr);
PYQUL_ENGINE_FN(int, TSDevice)(char *sid, char *sattr, int *nbval, float *fixed_interval, float *vec_tim,
                               float *vec_val, int *mode, int len_sid, int len_sattr);

/* Result statistics. cShearStr takes no length: the identifier ends at its zero byte. */
PYQUL_ENGINE_FN(int, cQuantiles)(int *typres, char *sattr, int *nqtl, float *qtl, int *lres, int *bufres,
                                 float *tabres, int len_sattr);
PYQUL_ENGINE_FN(int, cSQuantiles)(char *sel, char *sattr, int *nqtl, float *qtl, int *lres, float *tabres,
                                  int len_sel, int len_sattr);
PYQUL_ENGINE_FN(int, cDuree_Cumulee)(int *typres, char *sattr, char *sop, float *seuil, int *lres, int *bufres,
                                     float *tabres, int len_sattr, int len_sop);
PYQUL_ENGINE_FN(int, cSDuree_Cumulee)(char *sel, char *sattr, char *sop, float *seuil, int *lres, float *tabres,
                                      int len_sel, int len_sattr, int len_sop);
PYQUL_ENGINE_FN(int, cShearStr)(char *sid, float *v, float *s, float *ds);

/* Water quality and per-step result arrays. */
PYQUL_ENGINE_FN(int, GetNBMaxWQcomp)(void);
PYQUL_ENGINE_FN(int, GetWQDataInit)(char *snode, int *nvec, int len_snode);
PYQUL_ENGINE_FN(int, GetWQData)(int *nvecx, int *nvec, float *tvec, float *cvec, char *snode, char *scode,
                                char *attr, int *lnod, int *lcod, int len_snode, int len_scode, int len_attr);
#if PYQUL_FEATURE_LEVEL >= 2022
PYQUL_ENGINE_FN(int, LinkVectLenByID)(char *sid, char *sattr, int *nbval, int len_sid, int len_sattr);
PYQUL_ENGINE_FN(int, LinkVectByID)(int *vec_size, int *nbval, float *vx, float *vy);
PYQUL_ENGINE_FN(int, TankVectLenByID)(char *sid, char *sattr, int *nbval, int len_sid, int len_sattr);
PYQUL_ENGINE_FN(int, TankVectByID)(int *vec_size, int *nbval, float *vx, float *vy);
#endif
#if PYQUL_FEATURE_LEVEL >= 2025
PYQUL_ENGINE_FN(int, Get_HResults_AtPos)(int *kbin, int *bincidents, int *ierr);
PYQUL_ENGINE_FN(int, Get_HResults_AtPos_Extra)(int *user_time_step, float *time_stamp);
#endif

/* Demand codes and pressure-dependent demand. */
PYQUL_ENGINE_FN(int, CSNodebyID)(char *sid, char *scode, float *csm, int len_sid, int len_scode);
PYQUL_ENGINE_FN(int, GetNbCsmPair)(char *sid, int *nb, int *szcod, int len_sid);
PYQUL_ENGINE_FN(int, GetNextCsmPair)(char *scode, float *csm, int *length, int len_scode);
PYQUL_ENGINE_FN(int, GetUsedCodes)(int *used_only, int *nbc);
PYQUL_ENGINE_FN(int, GetNextCodeCSMNodeCount)(char *code, float *demand, int *nodecount, int *lncode, int len_code);
#if PYQUL_FEATURE_LEVEL >= 2025
PYQUL_ENGINE_FN(int, Get_CSM_Pres)(int *etat, int *law, char *slaw, float *exponent, float *p0, float *p1,
                                   int *fabove, int *fdepth, int len_slaw);
PYQUL_ENGINE_FN(int, Get_Code_CSMP_Status)(char *code, int *status, int len_code);
#endif

/* Tables and unstable devices. */
PYQUL_ENGINE_FN(int, GetNbTableEntry)(char *table, int *ityp, int *nbc, int len_table);
PYQUL_ENGINE_FN(int, GetNextTableEntry)(char *item, int *ncount, int *lnitem, int len_item);
#if PYQUL_FEATURE_LEVEL >= 2022
PYQUL_ENGINE_FN(int, GetNbTableValues)(char *table, int *nbc, int *nbval, int len_table);
PYQUL_ENGINE_FN(int, GetNextTableValues)(int *len_values, char *item, int *ncount, int *lnitem, float *values,
                                         int len_item);
#endif
PYQUL_ENGINE_FN(int, GetNbSimErrDevice)(int *nbelt);
PYQUL_ENGINE_FN(int, GetNextSimErrDevice)(char *item, int *typelt, int *lnitem, int len_item);

/* Controls. */
#if PYQUL_FEATURE_LEVEL >= 2022
PYQUL_ENGINE_FN(int, GetControl_Init)(char *categorie, int *nb_ctrl, int len_categorie);
PYQUL_ENGINE_FN(int, GetControl)(int *idx, char *smaster, int *mastype, char *sslave, int *lnm, int *lns,
                                 int *inistat, float *delai, int *prio, int *nbstat, int len_smaster, int len_sslave);
PYQUL_ENGINE_FN(int, GetControl_Data)(int *len_stat, char *tranche, int *lnt, int *bactive, int *nbstat,
                                      float *vstart, float *vstop, int len_tranche);
PYQUL_ENGINE_FN(int, GetControlEntity_Init)(int *nb);
PYQUL_ENGINE_FN(int, GetControlEntity)(int *idx, char *ename, int *lnm, int *nbapps, int *nbpoms, int *nbcomb,
                                       int len_ename);
PYQUL_ENGINE_FN(int, GetControlEntity_Desc)(int *numcomb, char *dname, int *lnd, int len_dname);
PYQUL_ENGINE_FN(int, GetControlEntity_Data)(int *len_apps, int *len_combs, int *len_vals, int *kid_apps,
                                            float *combis);
#endif

/* Calibration. Before level 2022 GetIndCal takes no rank. */
PYQUL_ENGINE_FN(int, cSetIndCal)(float *seuilb, float *seuiln, float *seuilr);
#if PYQUL_FEATURE_LEVEL >= 2022
PYQUL_ENGINE_FN(int, GetIndCal)(int *typelt, char *sid, int *rank_bn, float *val, int *ival, int len_sid);
#else
PYQUL_ENGINE_FN(int, GetIndCal)(int *typelt, char *sid, float *val, int *ival, int len_sid);
#endif
PYQUL_ENGINE_FN(int, Retrova_Summary)(int *iter, int *iter100, float *fobjmin, float *fobj100, float *fobj0,
                                      float *flambda);
#if PYQUL_FEATURE_LEVEL >= 2022
PYQUL_ENGINE_FN(int, Retrova_Var_Type_Count)(char *stype, int len_stype);
PYQUL_ENGINE_FN(int, Retrova_Variable)(char *vtype, int *vpos, int *num, float *vval, float *delta, int len_vtype);
#endif

/* Singular head losses and fluid density. */
PYQUL_ENGINE_FN(int, cSetDensity)(int *nbval, float *tval, float *dval);
PYQUL_ENGINE_FN(int, cSHLTableEntry)(char *shlid, float *shl, char *comment, int *istat, int len_shlid,
                                     int len_comment);
PYQUL_ENGINE_FN(int, cAddSHL)(char *sid, char *shlid, int *shl, int len_sid, int len_shlid);
PYQUL_ENGINE_FN(int, cModSHL)(char *sid, char *shlid, int *shl, int len_sid, int len_shlid);
PYQUL_ENGINE_FN(int, cClearSHL)(char *sid, char *shlid, int len_sid, int len_shlid);

#ifdef __cplusplus
}
#endif

#endif /* PYQUL_ENGINE_H */
