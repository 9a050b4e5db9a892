!!ARBfp1.0
# As WorldDecal, with the lightmap on unit 4 added to the vertex light.
TEMP t0, t1, t2, layer, c, light;
TEX layer, fragment.texcoord[3], texture[3], 2D;
TEX light, fragment.texcoord[4], texture[4], 2D;
TEX t0, fragment.texcoord[0], texture[0], 2D;
TEX t1, fragment.texcoord[0], texture[1], 2D;
TEX t2, fragment.texcoord[0], texture[2], 2D;
MUL c, t0, layer.x;
MAD c, t1, layer.y, c;
MAD c, t2, layer.z, c;
ADD light, light, fragment.color;
MUL result.color.xyz, c, light;
MOV result.color.w, fragment.color.w;
END
